// SHA-256 hex digests.
#include "digest.h"

#include <gtest/gtest.h>

namespace gareum::digest {
namespace {

// Checks the one-call SHA-256 function against known digests and the incremental Sha256 object
// against that function.
TEST(Digest, KnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Two updates must hash as one message.
TEST(Digest, IncrementalEqualsWhole) {
  Sha256 sha;
  sha.update("한");
  sha.update("글");
  EXPECT_EQ(sha.hex(), sha256_hex("한글"));
}

}  // namespace
}  // namespace gareum::digest

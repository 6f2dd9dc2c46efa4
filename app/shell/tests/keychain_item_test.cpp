// Tests of the AI key's keychain item: trimming, clearing, replacing, a failed replace, and the
// service name.
#include "shell/keychain_item.h"

#include <gtest/gtest.h>

#include "platform/keychain_fake.h"

namespace gareum::app {
namespace {

using platform::Secret;

TEST(Keychain, KeyIsStoredTrimmedUnderTheBundlesAIService) {
  platform::FakeKeychain keychain;
  EXPECT_EQ(Keychain::service(), "org.gareum.inputmethod.Gareum.ai");
  EXPECT_TRUE(Keychain::write(Secret("  sk-one \n"), Keychain::apiKey));
  EXPECT_EQ(Keychain::read(Keychain::apiKey), Secret("sk-one"));
  EXPECT_EQ(keychain.read(Keychain::service(), "api_key").secret, Secret("sk-one"));

  EXPECT_TRUE(Keychain::write(Secret("sk-two"), Keychain::apiKey));
  EXPECT_EQ(Keychain::read(Keychain::apiKey), Secret("sk-two"));

  EXPECT_TRUE(Keychain::write(Secret(" \t\n"), Keychain::apiKey));
  EXPECT_EQ(Keychain::read(Keychain::apiKey), std::nullopt);
  EXPECT_TRUE(Keychain::write(Secret(""), Keychain::apiKey));  // nothing to remove is fine
}

TEST(Keychain, AFailedReplaceKeepsThePreviousKey) {
  platform::FakeKeychain keychain;
  KeychainKeyStore store;
  ASSERT_TRUE(store.write(Secret("sk-old")));
  keychain.fail(platform::FakeKeychain::Operation::write, platform::KeychainStatus::interactionNotAllowed);
  EXPECT_FALSE(store.write(Secret("sk-new")));
  EXPECT_EQ(store.read(), Secret("sk-old"));
}

TEST(Keychain, UnreadableOrNonUTF8DataReadsAsNoKey) {
  platform::FakeKeychain keychain;
  keychain.write(Keychain::service(), Keychain::apiKey, Secret("\xff\xfe"), Keychain::label);
  EXPECT_EQ(Keychain::read(Keychain::apiKey), std::nullopt);
  ASSERT_TRUE(Keychain::write(Secret("sk"), Keychain::apiKey));
  keychain.fail(platform::FakeKeychain::Operation::read, platform::KeychainStatus::ioError);
  EXPECT_EQ(Keychain::read(Keychain::apiKey), std::nullopt);
}

}  // namespace
}  // namespace gareum::app

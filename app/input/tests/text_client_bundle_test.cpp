// The bundle identifier a client gives by reference: it stays readable while the client lives, through
// reads of other senders and activations.
#include <gtest/gtest.h>

#include <string>

#include "input_fixture.h"

namespace gareum::app {
namespace {

class TextClientBundle : public testing::InputFixture {};

TEST_F(TextClientBundle, AGivenIdentifierOutlivesReadsOfOtherSendersAndActivations) {
  std::shared_ptr<platform::SimDocument> otherDocument;
  std::unique_ptr<platform::TypingDriver> other = open("com.example.other.application", &otherDocument);
  std::shared_ptr<IMKClient> mine = IMKClient::make(typing->client());
  std::shared_ptr<IMKClient> theirs = IMKClient::make(other->client());

  const std::string& given = mine->bundleIdentifier();
  EXPECT_EQ(given, "com.example.editor");
  // Another sender's read replaces the one kept for all wrappers; what this wrapper gave stays.
  EXPECT_EQ(theirs->bundleIdentifier(), "com.example.other.application");
  EXPECT_EQ(given, "com.example.editor");
  IMKClient::lastBundle.reset();
  EXPECT_EQ(given, "com.example.editor");
  // A new read after an activation gives the host's answer then, in the same place.
  document->setBundleIdentifier("com.example.editor.renamed.for.a.longer.text");
  EXPECT_EQ(&mine->bundleIdentifier(), &given);
  EXPECT_EQ(given, "com.example.editor.renamed.for.a.longer.text");
}

}  // namespace
}  // namespace gareum::app

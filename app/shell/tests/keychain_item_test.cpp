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

TEST(Keychain, EveryUnicodeWhiteSpaceAtEitherEndIsTrimmed) {
  platform::FakeKeychain keychain;
  struct Case {
    std::string typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"\u00a0sk-4\u2028\u3000", "sk-4"},            // no-break space, line separator, ideographic space
      {"\u2003\u0085sk-5\u2029\u200a\r\n", "sk-5"},  // em space, next line, paragraph separator, hair space
      {"\u1680sk 6\u00a0x\u205f", "sk 6\u00a0x"},    // white space inside the key stays
      {"\ufeffsk-7", "\ufeffsk-7"},                  // a byte-order mark is no white space
      {"\u00a0\u2028\u3000\u202f", std::nullopt},    // only white space clears the key
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Keychain::write(Secret("sk-before"), Keychain::apiKey));
    EXPECT_TRUE(Keychain::write(Secret(c.typed), Keychain::apiKey)) << c.typed;
    std::optional<Secret> stored = keychain.read(Keychain::service(), Keychain::apiKey).secret;
    EXPECT_EQ(stored ? std::optional<std::string>(stored->reveal()) : std::nullopt, c.stored) << c.typed;
  }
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

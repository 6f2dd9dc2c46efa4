// Addresses: which texts are addresses and which of them name a web page.
#include <gtest/gtest.h>

#include <string_view>

#include "framework/address.h"

namespace gareum::app {
namespace {

// Runs a table of texts through isAddress and isWebAddress, each row holding the answer expected
// from either. A failed row prints its text and the loop goes on.
struct AddressCase {
  std::string_view text;
  bool address;
  bool web;
};

TEST(OlgaeAddress, AWebAddressIsAnHttpOrHttpsAddressWithAHost) {
  const AddressCase cases[] = {
      {"https://example.org/dictionary.txt", true, true},
      {"http://127.0.0.1:8080/a?b=c", true, true},
      {"HTTPS://EXAMPLE.ORG", true, true},
      {"https://", true, false},
      {"ftp://example.org/file", true, false},
      {"x-apple.systempreferences:com.apple.preference.keyboard", true, false},
      {"mailto:someone@example.com", true, false},
      {"https://exa mple.org", false, false},
      {"example.org", false, false},
      {"", false, false},
  };
  for (const AddressCase& each : cases) {
    EXPECT_EQ(isAddress(each.text), each.address) << each.text;
    EXPECT_EQ(isWebAddress(each.text), each.web) << each.text;
  }
}

}  // namespace
}  // namespace gareum::app

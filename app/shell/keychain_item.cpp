// The keychain item of the AI key.
#include "shell/keychain_item.h"

#include "input/mode_id.h"
#include "platform/bundle.h"
#include "unicode.h"

namespace gareum::app {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos)
    return "";
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

const std::string& Keychain::service() {
  static const std::string made =
      platform::mainBundle().identifier().value_or(std::string(ModeID::base)) + ".ai";
  return made;
}

std::optional<platform::Secret> Keychain::read(std::string_view account) {
  platform::KeychainRead found = platform::keychain().read(service(), account);
  if (!found.result.ok() || !found.secret || !unicode::valid_utf8(found.secret->reveal()))
    return std::nullopt;
  return found.secret;
}

bool Keychain::write(const platform::Secret& value, std::string_view account) {
  std::string key = trimmed(value.reveal());
  if (key.empty()) {
    delete_(account);
    return true;
  }
  // The platform replaces the item's secret in one step, so a failed write keeps the old key.
  return platform::keychain().write(service(), account, platform::Secret(std::move(key)), label).ok();
}

void Keychain::delete_(std::string_view account) {
  platform::keychain().remove(service(), account);
}

}  // namespace gareum::app

// The keychain item of the AI key.
#include "shell/keychain_item.h"

#include "input/mode_id.h"
#include "platform/bundle.h"
#include "platform/characters.h"
#include "unicode.h"

namespace gareum::app {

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
  // Every White_Space character goes, not only ASCII: a pasted key often brings a no-break space or a
  // line separator along.
  std::string key = platform::characters::trimWhitespace(value.reveal());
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

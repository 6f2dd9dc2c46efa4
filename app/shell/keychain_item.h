// The keychain item of the AI key: one generic password of the service "<bundle id>.ai" and the
// account "api_key", and the key store the settings window uses over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain.h"
#include "settings_window/settings_neighbours.h"

namespace gareum::app {

class Keychain {
 public:
  Keychain() = delete;

  static constexpr std::string_view apiKey = "api_key";
  static constexpr std::string_view label = "가름 AI 글쓰기 API 키";

  // The main bundle's identifier and ".ai", else the base input-source identifier and ".ai".
  static const std::string& service();
  // The stored key; none when there is no item, it cannot be read or it is no UTF-8.
  static std::optional<platform::Secret> read(std::string_view account);
  // Stores the key trimmed of white space and line breaks. An empty key removes the item (true). A
  // key that cannot be stored leaves the previous one in place and answers false.
  static bool write(const platform::Secret& value, std::string_view account);
  static void delete_(std::string_view account);
};

// The AI key for the settings window.
class KeychainKeyStore final : public ApiKeyStore {
 public:
  std::optional<platform::Secret> read() override { return Keychain::read(Keychain::apiKey); }
  bool write(const platform::Secret& key) override { return Keychain::write(key, Keychain::apiKey); }
};

}  // namespace gareum::app

// The keychain on Linux: one property-list file, 0600, in a 0700 folder under the home folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain.h"
#include "platform/property_list.h"

namespace gareum::platform {

// Keeps every item in <home>/Library/Keychains/gareum/generic-passwords.plist. The folder is created
// 0700 when an item is first written; the file is replaced atomically under a lock on the folder, so
// that several processes may share it. A folder or file that others may read or write, that is not
// the user's own, or a symbolic link anywhere below the home folder, is refused with unsafeStorage and
// never followed. A file that does not read back as written (a text holding U+0000, say) is corrupt,
// and an item the file could not hold is refused with invalidItem. Nothing here writes a log line.
class LinuxKeychain final : public Keychain {
 public:
  // The keychain of the home folder that the process info gives at each call.
  LinuxKeychain() = default;
  // The keychain of `home`.
  explicit LinuxKeychain(std::filesystem::path home) : home_(std::move(home)) {}

  KeychainRead read(std::string_view service, std::string_view account) override;
  KeychainResult write(std::string_view service,
                       std::string_view account,
                       const Secret& secret,
                       std::string_view label) override;
  KeychainResult remove(std::string_view service, std::string_view account) override;

  // Where the keychain of `home` keeps its items.
  static std::filesystem::path folder(const std::filesystem::path& home);
  static std::filesystem::path file(const std::filesystem::path& home);

  // The items of a keychain file's bytes, service → account → {"label": text, "secret": data}; none
  // for bytes that are not a keychain file.
  static std::optional<PropertyDictionary> decode(std::string_view bytes);
  // The bytes of a keychain file that holds `items`; none when a property list cannot hold them.
  static std::optional<std::string> encode(const PropertyDictionary& items);

 private:
  std::filesystem::path home() const;

  std::optional<std::filesystem::path> home_;
};

}  // namespace gareum::platform

// The keychain file as it lies in the home folder: whatever its bytes, a read and a write answer; a
// file that does not read is left as it was, and a write to one that does changes only its own item.
#include <optional>
#include <string>

#include "fuzz.h"
#include "platform/keychain_linux.h"
#include "platform/property_list_file.h"
#include "property_values.h"

// Flushing to the device is not what is fuzzed here, and would make every run wait for the disk.
extern "C" int fsync(int) {
  return 0;
}

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

std::string contents(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.append(chunk, got);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& home = gareum::fuzz::scratchHome();
  const std::filesystem::path file = LinuxKeychain::file(home);
  const std::string bytes(gareum::fuzz::text_of(data, size));
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::filesystem::permissions(LinuxKeychain::folder(home), std::filesystem::perms(0700), ignored);
  gareum::fuzz::plant(file, bytes);

  LinuxKeychain keychain(home);
  std::optional<PropertyDictionary> before = LinuxKeychain::decode(bytes);
  KeychainRead read = keychain.read("org.gareum.inputmethod.Gareum.ai", "api_key");
  require(read.result.ok() == read.secret.has_value(), "a read gives a secret exactly when it succeeds");
  require((read.result.status == KeychainStatus::corruptStorage) == !before,
          "only a file that does not read is corrupt");

  KeychainResult written = keychain.write("fuzz.service", "account", Secret("secret"), "label");
  if (!before) {
    require(written.status == KeychainStatus::corruptStorage, "a corrupt file refuses writes");
    require(contents(file) == bytes, "a corrupt file stays as it was");
    return 0;
  }
  if (written.status == KeychainStatus::invalidItem) {
    require(contents(file) == bytes, "a refused write changes nothing");
    return 0;  // the items and the new one are more than a file holds
  }
  require(written.ok(), "a file that reads takes a write");
  std::optional<PropertyDictionary> after = LinuxKeychain::decode(contents(file));
  require(after.has_value(), "a written file reads");
  PropertyDictionary expected = *before;
  PropertyDictionary accounts;
  if (auto found = expected.find("fuzz.service"); found != expected.end())
    accounts = *found->second.get<PropertyDictionary>();
  accounts.insert_or_assign(
      "account", PropertyValue(PropertyDictionary{{"label", "label"}, {"secret", Data{"secret"}}}));
  expected.insert_or_assign("fuzz.service", PropertyValue(std::move(accounts)));
  require(gareum::fuzz::equivalent(*after, expected), "a write changes only its own item");
  return 0;
}

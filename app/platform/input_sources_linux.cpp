// Input sources on this machine: the record kept in the user's defaults under the domain
// "com.apple.HIToolbox", the system preferences read from their own domains.
#include <mutex>

#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/input_sources.h"
#include "platform/installed.h"
#include "platform/notifications.h"
#include "platform/process_info.h"

namespace gareum::platform {
namespace {

constexpr std::string_view kDomain = "com.apple.HIToolbox";
constexpr std::string_view kRecordKey = "InputSourceRecord";

std::optional<PropertyValue> valueIn(std::string_view domain, std::string_view key) {
  std::optional<PropertyDictionary> stored = persistentDomain(domain);
  if (!stored)
    return std::nullopt;
  auto found = stored->find(key);
  if (found == stored->end())
    return std::nullopt;
  return found->second;
}

class MachineInputSources final : public InputSources {
 public:
  std::vector<InputSource> list(bool includeAllInstalled) override {
    std::lock_guard lock(mutex_);
    return load().list(includeAllInstalled);
  }
  std::optional<InputSource> currentKeyboardSource() override {
    std::lock_guard lock(mutex_);
    return load().currentKeyboardSource();
  }
  std::optional<InputSource> currentKeyboardLayout() override {
    std::lock_guard lock(mutex_);
    return load().currentKeyboardLayout();
  }
  std::int32_t registerBundle(const std::filesystem::path& bundle) override {
    std::unique_ptr<Bundle> opened = openBundle(bundle);
    return change([&](InputSourceTable& table, bool&) {
      return table.registerInfo(opened ? opened->infoDictionary() : std::nullopt);
    });
  }
  std::int32_t enable(std::string_view id) override {
    return change([&](InputSourceTable& table, bool&) { return table.enable(id); });
  }
  std::int32_t disable(std::string_view id) override {
    return change([&](InputSourceTable& table, bool& changed) { return table.disable(id, changed); });
  }
  std::int32_t select(std::string_view id) override {
    return change([&](InputSourceTable& table, bool& changed) { return table.select(id, changed); });
  }
  std::optional<PropertyValue> romanSwitchState() override {
    return valueIn(".GlobalPreferences", "TISRomanSwitchState");
  }
  std::optional<PropertyValue> symbolicHotKeys() override {
    return valueIn("com.apple.symbolichotkeys", "AppleSymbolicHotKeys");
  }

 private:
  // The domain of the home folder in force, opened again when the home folder changes.
  std::shared_ptr<Defaults> defaults() {
    std::string home = processInfo().homeFolder();
    if (!defaults_ || home != home_) {
      defaults_ = standardDefaults(kDomain);
      home_ = home;
    }
    return defaults_;
  }

  InputSourceTable load() {
    std::optional<PropertyValue> stored = defaults()->object(kRecordKey);
    std::optional<InputSourceTable> table = stored ? InputSourceTable::fromStored(*stored) : std::nullopt;
    return table ? *table : InputSourceTable();
  }

  template <class Operation>
  std::int32_t change(Operation operation) {
    bool selectionChanged = false;
    std::int32_t status;
    {
      std::lock_guard lock(mutex_);
      InputSourceTable table = load();
      status = operation(table, selectionChanged);
      if (status == source_status::ok)
        defaults()->set(kRecordKey, table.stored());
    }
    if (selectionChanged)
      distributedNotificationCenter().post(notice::selectedKeyboardInputSourceChanged);
    return status;
  }

  std::mutex mutex_;
  std::shared_ptr<Defaults> defaults_;
  std::string home_;
};

InputSources& machineSources() {
  static MachineInputSources sources;
  return sources;
}
Installed<InputSources> slot(&machineSources);

}  // namespace

InputSources& inputSources() {
  return slot.get();
}

InputSources* installInputSources(InputSources* sources) {
  return slot.install(sources);
}

}  // namespace gareum::platform

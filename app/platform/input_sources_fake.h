// Input sources for tests: the record in memory, each operation's status settable to fail, and the
// system preferences set by the test.
#pragma once

#include <map>
#include <mutex>

#include "platform/input_sources.h"

namespace gareum::platform {

class FakeInputSources final : public InputSources {
 public:
  enum class Operation { registerBundle, enable, disable, select };

  FakeInputSources();
  ~FakeInputSources() override;
  FakeInputSources(const FakeInputSources&) = delete;
  FakeInputSources& operator=(const FakeInputSources&) = delete;

  std::vector<InputSource> list(bool includeAllInstalled) override;
  std::optional<InputSource> currentKeyboardSource() override;
  std::optional<InputSource> currentKeyboardLayout() override;
  std::int32_t registerBundle(const std::filesystem::path& bundle) override;
  std::int32_t enable(std::string_view id) override;
  std::int32_t disable(std::string_view id) override;
  std::int32_t select(std::string_view id) override;
  std::optional<PropertyValue> romanSwitchState() override;
  std::optional<PropertyValue> symbolicHotKeys() override;

  // Registers the sources an Info.plist dictionary declares, as registerBundle() does for a bundle.
  std::int32_t registerInfo(const PropertyDictionary& info);
  // Adds a source as it is; a source with its id already installed is replaced.
  void install(InputSource source);
  // From now on the operation answers `status` without doing anything; ok puts it back.
  void setStatus(Operation operation, std::int32_t status);
  void setRomanSwitchState(std::optional<PropertyValue> value);
  void setSymbolicHotKeys(std::optional<PropertyValue> value);
  // The ids passed to select(), whatever it answered.
  std::vector<std::string> selections() const;

 private:
  std::int32_t failure(Operation operation) const;
  std::int32_t changed(std::int32_t status, bool selectionChanged);

  InputSources* replaced_;
  mutable std::mutex mutex_;
  InputSourceTable table_;
  std::map<Operation, std::int32_t> statuses_;
  std::optional<PropertyValue> roman_;
  std::optional<PropertyValue> hot_keys_;
  std::vector<std::string> selections_;
};

}  // namespace gareum::platform

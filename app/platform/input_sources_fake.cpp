// Input sources in memory for tests.
#include "platform/input_sources_fake.h"

#include "platform/bundle.h"
#include "platform/notifications.h"

namespace gareum::platform {

FakeInputSources::FakeInputSources() : replaced_(installInputSources(this)) {}

FakeInputSources::~FakeInputSources() {
  installInputSources(replaced_);
}

std::int32_t FakeInputSources::failure(Operation operation) const {
  auto found = statuses_.find(operation);
  return found == statuses_.end() ? source_status::ok : found->second;
}

std::int32_t FakeInputSources::changed(std::int32_t status, bool selectionChanged) {
  if (selectionChanged)
    distributedNotificationCenter().post(notice::selectedKeyboardInputSourceChanged);
  return status;
}

std::vector<InputSource> FakeInputSources::list(bool includeAllInstalled) {
  std::lock_guard lock(mutex_);
  return table_.list(includeAllInstalled);
}

std::optional<InputSource> FakeInputSources::currentKeyboardSource() {
  std::lock_guard lock(mutex_);
  return table_.currentKeyboardSource();
}

std::optional<InputSource> FakeInputSources::currentKeyboardLayout() {
  std::lock_guard lock(mutex_);
  return table_.currentKeyboardLayout();
}

std::int32_t FakeInputSources::registerBundle(const std::filesystem::path& bundle) {
  std::unique_ptr<Bundle> opened = openBundle(bundle);
  std::lock_guard lock(mutex_);
  if (std::int32_t status = failure(Operation::registerBundle))
    return status;
  return table_.registerInfo(opened ? opened->infoDictionary() : std::nullopt);
}

std::int32_t FakeInputSources::registerInfo(const PropertyDictionary& info) {
  std::lock_guard lock(mutex_);
  if (std::int32_t status = failure(Operation::registerBundle))
    return status;
  return table_.registerInfo(info);
}

std::int32_t FakeInputSources::enable(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (std::int32_t status = failure(Operation::enable))
    return status;
  return table_.enable(id);
}

std::int32_t FakeInputSources::disable(std::string_view id) {
  bool selectionChanged = false;
  std::int32_t status;
  {
    std::lock_guard lock(mutex_);
    status = failure(Operation::disable);
    if (status == source_status::ok)
      status = table_.disable(id, selectionChanged);
  }
  return changed(status, selectionChanged);
}

std::int32_t FakeInputSources::select(std::string_view id) {
  bool selectionChanged = false;
  std::int32_t status;
  {
    std::lock_guard lock(mutex_);
    selections_.emplace_back(id);
    status = failure(Operation::select);
    if (status == source_status::ok)
      status = table_.select(id, selectionChanged);
  }
  return changed(status, selectionChanged);
}

std::optional<PropertyValue> FakeInputSources::romanSwitchState() {
  std::lock_guard lock(mutex_);
  return roman_;
}

std::optional<PropertyValue> FakeInputSources::symbolicHotKeys() {
  std::lock_guard lock(mutex_);
  return hot_keys_;
}

void FakeInputSources::install(InputSource source) {
  std::lock_guard lock(mutex_);
  table_.put(std::move(source));
}

void FakeInputSources::setStatus(Operation operation, std::int32_t status) {
  std::lock_guard lock(mutex_);
  statuses_[operation] = status;
}

void FakeInputSources::setRomanSwitchState(std::optional<PropertyValue> value) {
  std::lock_guard lock(mutex_);
  roman_ = std::move(value);
}

void FakeInputSources::setSymbolicHotKeys(std::optional<PropertyValue> value) {
  std::lock_guard lock(mutex_);
  hot_keys_ = std::move(value);
}

std::vector<std::string> FakeInputSources::selections() const {
  std::lock_guard lock(mutex_);
  return selections_;
}

}  // namespace gareum::platform

// Completion of the user's saved personal expressions through a read-only gareum-assist, with a
// watch on the phrase store's folder that reports changes of the store.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "clients/assist_client.h"
#include "input/completion_source.h"
#include "platform/files.h"

namespace gareum::app {

// Made, used and destroyed on the main queue.
class AssistCompletionSource : public CompletionSource {
 public:
  // Starts no process and reads nothing.
  AssistCompletionSource(std::filesystem::path executable, std::filesystem::path store);
  ~AssistCompletionSource() override;

  // Watches the store's folder from now on; a change of the store's modification date calls
  // `changed`. Without a folder to watch, changes are never reported.
  void watch();

  // CompletionSource
  void complete(const std::string& text, Reply reply) override;
  void release() override;

  // Called when the store changed; the composition root points it at the core.
  std::function<void()> changed = [] {};

 private:
  void storeTouched();

  std::filesystem::path executable_;
  std::filesystem::path store_;
  std::shared_ptr<PersonalAssistClient> service_;
  std::unique_ptr<platform::FolderWatch> watcher_;
  std::optional<double> stamp_;
};

}  // namespace gareum::app

// The client of the learning tool: one gareum-learn process per command on a serial queue, its reply
// envelope, the Korean texts of its failures and the labels of unfinished runs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clients/learning_replies.h"
#include "json.h"
#include "platform/main_queue.h"

namespace gareum::app {

class LearningClient {
 public:
  static constexpr double deadline = 10.0;
  static constexpr std::size_t outputLimit = 4'194'304;

  // Nothing on disk is made or examined.
  LearningClient(std::filesystem::path executable,
                 std::filesystem::path state,
                 std::filesystem::path appData);
  // The tool beside the program, with the application data folder and its "Learning" folder.
  static LearningClient bundled();

  // Runs the tool with `words` after the global options and decodes its reply as `Record` (a type with
  // `static std::optional<Record> decode(const json::Value&)`). `completion` runs once on the main
  // queue; completions of one client come in the order of the calls.
  template <class Record>
  void send(std::vector<std::string> words, std::function<void(const LearningResult<Record>&)> completion) {
    run(std::move(words), [completion = std::move(completion)](LearningEnvelope envelope) -> platform::Task {
      LearningResult<Record> result = LearningError{};
      if (const LearningError* error = std::get_if<LearningError>(&envelope)) {
        result = *error;
      } else if (std::optional<Record> record = Record::decode(std::get<json::Value>(envelope))) {
        result = std::move(*record);
      } else {
        result = LearningError{LearningError::Kind::invalidReply, {}};
      }
      return [completion, result = std::move(result)] { completion(result); };
    });
  }

  static std::string message(const LearningError& error);
  static std::string message(std::string_view code);
  static std::string reason(std::string_view reason);

  const std::filesystem::path& executable() const { return executable_; }
  const std::filesystem::path& state() const { return state_; }
  const std::filesystem::path& appData() const { return appData_; }

 private:
  void run(std::vector<std::string> words, std::function<platform::Task(LearningEnvelope)> finish);

  std::filesystem::path executable_;
  std::filesystem::path state_;
  std::filesystem::path appData_;
  std::shared_ptr<platform::Queue> queue_;
};

}  // namespace gareum::app

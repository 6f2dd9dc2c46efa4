// The client of the personal-expressions tool: one long-running gareum-assist per client, JSON
// request and reply lines on a serial queue, and the Korean texts of its error codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clients/assist_replies.h"
#include "clients/tool_watchdog.h"
#include "json.h"
#include "platform/main_queue.h"
#include "platform/processes.h"

namespace gareum::app {

class PersonalAssistClient : public std::enable_shared_from_this<PersonalAssistClient> {
 public:
  using Completion = std::function<void(const AssistResult&)>;
  // Reads what the tool's output holds, waiting for at least one byte; empty at its end.
  using Reader = std::function<std::string()>;

  static constexpr double watchdogSeconds = 3.0;
  // How long a tool that ignores the request to terminate keeps its pipe before it is killed.
  static constexpr double killSeconds = kToolKillSeconds;
  static constexpr std::size_t requestLimit = 16'384;
  static constexpr std::size_t replyLimit = 1'048'576;

  // Starts no process: the first request does.
  static std::shared_ptr<PersonalAssistClient> make(std::filesystem::path executable,
                                                    std::filesystem::path store,
                                                    bool readOnly);
  ~PersonalAssistClient();

  // Queues `command` with the caller's `fields` (an object). `completion` runs once on the main
  // queue with the reply or `connection`, unless the client is closed first (then never).
  void send(std::string command, json::Value fields, Completion completion);
  // Ends the client for good and asks its tool to terminate; safe to call again, from any thread.
  void close();

  // One reply line without its line feed; `connection` at end of output before a line feed,
  // `invalidReply` past the size bound or for bytes after the line feed.
  static std::variant<std::string, AssistError> readFrame(const Reader& read);
  // The Korean text for a tool error code; "connection_failed" and unknown codes give the general one.
  static std::string message(std::string_view code);

 private:
  PersonalAssistClient(std::filesystem::path executable, std::filesystem::path store, bool readOnly);

  struct Request {
    std::string id;
    std::string command;
    json::Value fields;
    Completion completion;
  };
  void serve(Request& request);
  std::shared_ptr<platform::ChildProcess> processForRequest();
  void dropProcess(const std::shared_ptr<platform::ChildProcess>& process);
  void deliver(Completion completion, AssistResult result);

  const std::filesystem::path executable_;
  const std::filesystem::path store_;
  const bool readOnly_;
  std::shared_ptr<platform::Queue> queue_;
  std::mutex lifetime_;
  std::shared_ptr<platform::ChildProcess> process_;
  bool closed_ = false;
  std::uint64_t sequence_ = 0;
};

}  // namespace gareum::app

// gareum-assist as a child process for the process tests: live sessions and one-shot runs.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace gareum_assist::harness {

using gareum::test::Result;
using gareum::test::TempFolder;

inline std::vector<std::string> command(const std::vector<std::string>& args) {
  return gareum::test::command_line(GAREUM_ASSIST_BINARY, args);
}

// The tool answering request lines; `input` false starts it with its standard input closed.
class Tool : public gareum::test::Child {
 public:
  explicit Tool(const std::vector<std::string>& args, bool input = true)
      : Child(command(args), {.close_stdin = !input}) {}

  // One reply line, line feed included; empty (and a test failure) when none came.
  std::string reply() {
    if (std::optional<std::string> next = line())
      return *next + "\n";
    ADD_FAILURE() << "no reply line; pending output: " << out();
    return {};
  }

  // Sends one request line and returns its reply line.
  std::string ask(std::string_view request) {
    send(request);
    return reply();
  }
};

// Runs the tool once with the whole input and returns everything it wrote and its status.
inline Result run(const std::vector<std::string>& args, std::string_view input) {
  Result result = gareum::test::run(command(args), input);
  EXPECT_EQ(result.err, "") << "the tool writes nothing on standard error";
  return result;
}

}  // namespace gareum_assist::harness

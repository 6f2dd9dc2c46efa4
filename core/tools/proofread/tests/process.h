// Running the proofreading tool as a child process in tests: one-shot runs and live sessions.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "digest.h"
#include "test_support.h"

namespace proofread_test {

inline const std::string kBinary = PROOFREAD_FIXTURE_BINARY;
inline const std::string kFixture = PROOFREAD_FIXTURE_DIR;

// Runs the binary with `input` on its standard input to the end and collects both outputs.
inline gareum::test::Result run(const std::vector<std::string>& arguments,
                                std::string_view input = "",
                                const gareum::test::ChildOptions& options = {},
                                const std::string& binary = kBinary) {
  return gareum::test::run(gareum::test::command_line(binary, arguments), input, options);
}

inline std::string error_line(const std::string& code) {
  return "{\"error\":\"" + code + "\",\"schema_version\":1}\n";
}

// Replaces the measured values that differ between runs by "T".
inline std::string mask(const std::string& line) {
  static const std::regex number(
      R"re(("(load|check|elapsed_ms|worker_peak_sampled_rss_bytes)":)(-?[0-9][0-9.eE+-]*|null))re");
  return std::regex_replace(line, number, "$1T");
}

// A running server or worker, fed and read line by line; `environment` adds "NAME=value" entries.
class Session : public gareum::test::Child {
 public:
  explicit Session(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {},
                   const std::string& binary = kBinary)
      : Child(gareum::test::command_line(binary, arguments), {.environment = environment}) {}
};

// The id the fixture's manifest must carry: its version and the digest of its file list.
inline std::string fixture_id() {
  std::string list;
  for (const char* name : {"ko.aff", "ko.dic", "LICENSE.md", "LICENSE.GPL-3"})
    list += gareum::digest::sha256_hex(gareum::test::read_file(kFixture + "/" + name)) + "  " + name + "\n";
  return "fixture-ko-1.0-" + gareum::digest::sha256_hex(list).substr(0, 12);
}

// A copy of the fixture dictionary in a fresh folder, removed at the end.
class DictionaryCopy {
 public:
  explicit DictionaryCopy(const std::string& name = "dictionary") : path_(folder_ / name) {
    std::filesystem::create_directories(path_);
    for (const char* file : {"ko.aff", "ko.dic", "LICENSE.md", "LICENSE.GPL-3"})
      std::filesystem::copy_file(std::filesystem::path(kFixture) / file, path_ / file);
  }
  std::string path() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  gareum::test::TempFolder folder_{"proofread-test"};
  std::filesystem::path path_;
};

}  // namespace proofread_test

// The command line of gareum-learn: its grammar, option conversions, folders, clock and replies.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace gareum_learn::cli {

inline constexpr std::string_view kVersionLine = "gareum-learn 0.20.27\n";

struct Args {
  std::vector<std::string> words;              // positional, in order
  std::map<std::string, std::string> options;  // "--name" to the value of its last occurrence
  std::vector<std::string> flags;              // "--all", "--if-due"
  bool flag(std::string_view name) const;
  const std::string* option(std::string_view name) const;
};

// Nothing when the command line cannot be parsed: an unknown option, a value option without its
// value, or an argument that is not UTF-8 text.
std::optional<Args> parse(const std::vector<std::string>& arguments);

// "+"? digits, fitting 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text);
// An asset version: leading letters "v" dropped, then an unsigned decimal.
std::optional<std::uint64_t> version_number(std::string_view text);
// An optional sign and digits within signed 64 bits.
std::optional<std::int64_t> signed_decimal(std::string_view text);

// What "run" is asked to do, from "--cadence", "--if-due", "--budget-seconds" and "--budget-rss-mib".
struct RunRequest {
  std::string cadence;
  bool if_due = false;
  std::uint64_t seconds = 0;
  std::uint64_t bytes = 0;
};
std::optional<RunRequest> run_request(const Args& args);

// {"error":code,"ok":false,"schema_version":1}.
nlohmann::json fail(Code code);
// Compact JSON and a line feed.
std::string print(const nlohmann::json& reply);

// The whole program; returns the exit status.
int main(int argc, char** argv);

}  // namespace gareum_learn::cli

// The replay tool's input lines: the configuration line and the prompt lines, in object or array form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::prompt_replay {

struct Config {
  std::string dictionary;                       // the whole user dictionary text
  std::optional<std::string> preferences_file;  // a learned-preferences snapshot to start from
  bool trace_prefixes = false;                  // per-key trace fields on every row
};

struct Prompt {
  std::string id;
  std::vector<std::vector<std::string>> sentences;  // each sentence is its words
};

// One JSON value with only white space around it, in either form and with exact types; nothing on
// any defect. The readers never describe what they read: all of it is private.
std::optional<Config> read_config(std::string_view line);
std::optional<Prompt> read_prompt(std::string_view line);

}  // namespace gareum::prompt_replay

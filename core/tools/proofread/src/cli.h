// The entry of gareum-proofread: its command line, the choice of mode and the one-shot check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.h"

namespace gareum_proofread {

enum class Mode { once, serve, worker };

struct Options {
  std::optional<std::string> dictionary;  // raw argument bytes
  bool json = false;
  bool rules = false;
  Mode mode = Mode::once;
  std::uint64_t timeout_ms = 3000;
  std::uint64_t memory_mib = 512;
  bool help = false;     // --help came first: print the help text and end
  bool version = false;  // --version came first
};

extern const char kHelpText[];
extern const char kVersionText[];

// Examines the arguments after the program path, left to right.
Result<Options> parse_arguments(const std::vector<std::string>& arguments);

// The whole program; returns the exit status.
int main(int argc, char** argv);

}  // namespace gareum_proofread

// The replay tool's entry: command line, input lines, set-up of the engine objects and the prompt loop.
#pragma once

namespace gareum::prompt_replay {

constexpr const char* kVersionLine = "gareum-replay 0.20.27\n";
constexpr const char* kFailureLine = "personalize probe failed; private input is not printed\n";
// The home folder whose words the detector treats as names; never the real user's.
constexpr const char* kHome = "/Users/test";

// Reads standard input, writes one document line per prompt; 0 on success, 1 after any failure.
int main(int argc, char** argv);

}  // namespace gareum::prompt_replay

// Key-by-key replay of one prompt through fresh typing sessions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detector.h"
#include "document.h"
#include "input.h"
#include "session.h"

namespace gareum::prompt_replay {

// Replaces `old` at the end of the line by `new_`, as the host does for a look-back rewrite; a line
// that does not end with `old` stays as it is.
void apply_lookback(std::string& line, const session::Response& response);

// Types every word of every sentence on the 2-set layout, Space between words and Enter after the
// last, one session per sentence; one row per word.
Document replay_with_trace(const Prompt& prompt,
                           const std::shared_ptr<detector::Detector>& detector,
                           const std::vector<std::string>& keep,
                           const std::vector<std::string>& convert,
                           bool trace);

}  // namespace gareum::prompt_replay

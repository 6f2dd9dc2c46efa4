// The observed word: its keys, its end at a boundary and the evidence of a verified commit.
#include "input/adaptive_observation.h"

namespace gareum::app {

void AdaptiveWordObservation::prepare(Action action,
                                      std::string_view key,
                                      bool composing,
                                      bool allowed,
                                      bool reserved) {
  if (!allowed) {
    discard();
    return;
  }
  if (ending_ && action != Action::boundary)
    discard();
  switch (action) {
    case Action::text:
      if (!composing && !keys_.empty())
        discard();
      keys_ += key;
      break;
    case Action::semicolon:
    case Action::manual:
      ++manual_;
      break;
    case Action::backspace:
      if (!keys_.empty()) {
        keys_.pop_back();
        ++retypes_;
      }
      break;
    case Action::boundary:
      ending_ = composing && !keys_.empty();
      if (!ending_)
        discard();
      break;
    case Action::cancel:
      discard();
      break;
  }
  (void)reserved;
}

void AdaptiveWordObservation::displayed(std::string_view marked,
                                        std::string_view commit,
                                        bool korean,
                                        bool successful,
                                        bool verifiedCommit) {
  (void)korean;
  if (!successful) {
    discard();
    return;
  }
  if (!ending_ || !marked.empty())
    return;
  std::string word(commit);
  while (!word.empty() && (word.back() == ' ' || word.back() == '\n' || word.back() == '\t'))
    word.pop_back();
  if (verifiedCommit && valid(keys_, word) && emit_)
    emit_(AdaptiveEvidence{"typing", keys_, word, 1, 0, retypes_, manual_});
  discard();
}

void AdaptiveWordObservation::discard() {
  keys_.clear();
  ending_ = false;
  retypes_ = 0;
  manual_ = 0;
}

bool AdaptiveWordObservation::valid(std::string_view keys, std::string_view word) {
  if (keys.empty() || keys.size() > 32 || word.empty() || word.size() > 32 * 4)
    return false;
  for (char key : keys)
    if (key < 0x21 || key > 0x7E)
      return false;
  for (char byte : word)
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r')
      return false;
  return true;
}

}  // namespace gareum::app

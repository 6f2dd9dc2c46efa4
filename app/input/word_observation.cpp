// The observation of the word being typed.
#include "input/word_observation.h"

#include "platform/key_path.h"
#include "unicode.h"

namespace gareum::app {
namespace {

constexpr std::size_t kMostWordCharacters = 24;

bool syllable(char32_t scalar) {
  return scalar >= 0xAC00 && scalar <= 0xD7A3;
}

// White space and line breaks at both ends, as the commit's trimming takes them.
bool whiteSpace(char32_t scalar) {
  return (scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x20 || scalar == 0x85 || scalar == 0xA0 ||
         scalar == 0x1680 || (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x2028 || scalar == 0x2029 ||
         scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

std::string trimmed(std::string_view text) {
  std::u32string scalars = unicode::to_utf32(text);
  std::size_t first = 0;
  std::size_t last = scalars.size();
  while (first < last && whiteSpace(scalars[first]))
    ++first;
  while (last > first && whiteSpace(scalars[last - 1]))
    --last;
  return unicode::from_utf32(std::u32string_view(scalars).substr(first, last - first));
}

}  // namespace

GAREUM_KEY_PATH void AdaptiveWordObservation::discard() {
  active_ = false;
  keys_.clear();
  lexical_ = true;
  manual_ = false;
  deleted_ = false;
  lastKorean_.reset();
  action_ = Action::cancel;
  flips_ = 0;
  retypes_ = 0;
}

GAREUM_KEY_PATH void AdaptiveWordObservation::prepare(Action action,
                                                      std::string_view key,
                                                      bool composing,
                                                      bool allowed,
                                                      bool reserved) {
  if (!allowed || action == Action::cancel) {
    discard();
    return;
  }
  // Typing again after the whole word was erased goes on with the same word.
  if (action == Action::text && !composing && !deleted_) {
    discard();
    active_ = true;
    manual_ = reserved;
  }
  action_ = action;
  if (!active_)
    return;
  switch (action) {
    case Action::manual:
    case Action::semicolon:
      manual_ = true;
      break;
    case Action::backspace:
      lexical_ = false;
      keys_.clear();
      manual_ = false;
      deleted_ = true;
      lastKorean_.reset();
      break;
    case Action::text:
      if (deleted_) {
        ++retypes_;
        deleted_ = false;
      }
      if (lexical_ && key.size() == 1 && letter(static_cast<unsigned char>(key[0])) &&
          keys_.size() < mostKeys) {
        keys_ += key;
      } else {
        lexical_ = false;
        keys_.clear();
      }
      break;
    case Action::boundary:
    case Action::cancel:
      break;
  }
}

void AdaptiveWordObservation::displayed(std::string_view marked,
                                        std::string_view commit,
                                        bool korean,
                                        bool successful,
                                        bool verifiedCommit) {
  if (!successful) {
    discard();
    return;
  }
  if (!active_)
    return;
  // The semicolon went into the text instead of acting as the shortcut.
  if (action_ == Action::semicolon && marked.find(';') != std::string_view::npos) {
    lexical_ = false;
    manual_ = false;
    keys_.clear();
  }
  if (commit.empty()) {
    if (marked.empty())
      return;
    if (action_ == Action::text && lastKorean_ && *lastKorean_ != korean)
      ++flips_;
    lastKorean_ = korean;
    return;
  }
  std::string word = trimmed(commit);
  if (manual_ && lexical_ && verifiedCommit && valid(keys_, word))
    emit_(AdaptiveEvidence::manualChoice(keys_, word));
  emit_(AdaptiveEvidence::metrics(1, flips_, retypes_, manual_ ? 1 : 0));
  discard();
}

bool AdaptiveWordObservation::valid(std::string_view keys, std::string_view word) {
  if (keys.empty() || keys.size() > mostKeys)
    return false;
  for (char key : keys) {
    if (!letter(static_cast<unsigned char>(key)))
      return false;
  }
  if (!unicode::valid_utf8(word))
    return false;
  // Every scalar must be a syllable or an ASCII letter, each a character of its own, so the word's
  // characters are its scalars.
  std::u32string scalars = unicode::to_utf32(word);
  if (scalars.empty() || scalars.size() > kMostWordCharacters)
    return false;
  if (scalars.size() == 1 && !syllable(scalars[0]))
    return false;
  for (char32_t scalar : scalars) {
    if (!syllable(scalar) && !(scalar < 0x80 && letter(static_cast<unsigned char>(scalar))))
      return false;
  }
  return true;
}

}  // namespace gareum::app

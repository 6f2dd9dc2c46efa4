// Value types the key-handling core keeps in its state: open choices, inline words, rewrites it may
// take back, typing edits, bracket anchors, completion records, client lifetimes and the modifier-key
// gesture states.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_records.h"
#include "input/inline_completion.h"
#include "input/switch_gestures.h"
#include "input/text_client.h"

namespace gareum::app {

// The object whose lifetime backs a client identity; an entry whose owner has gone may since name
// another object.
struct ClientLifetime {
  std::weak_ptr<const void> owner;
};

// An open hanja choice over one syllable.
struct Choice {
  Range range;
  std::string syllable;
  std::vector<std::string> items;
  int index = 0;
};

// A word written into the document as ordinary text while it is still being composed.
struct Inline {
  std::optional<Range> range;
  std::u16string text;
  std::optional<std::u16string> before;
  std::set<std::int64_t> stale;
  std::optional<std::u16string> following;
  std::vector<std::u16string> history;
  std::vector<std::u16string> lateText;
  std::optional<Range> initialSelection;
};

// The caret after an inline commit.
struct CommittedCaret {
  ClientIdentity client = nullptr;
  std::int64_t caret = 0;
  std::set<std::int64_t> stale;
  std::int64_t key = 0;
  Inline word;
  double time = 0;
};

// One rewrite of committed text that the candidate key may take back.
struct SpacedCommit {
  ClientIdentity client = nullptr;
  std::uint64_t epoch = 0;
  Range range;
  std::u16string original;
  std::u16string corrected;
  std::u16string word;
  double time = 0;
};

// A rewrite of text just before the caret: `matched` (ending with what was just committed) becomes
// `with`, `after` stays behind it.
struct SpanReplacement {
  std::u16string matched;
  std::u16string after;
  std::u16string with;
  std::optional<std::string> usage;  // the usage fix's label; none for a text replacement
  bool now = false;                  // once at once, else on the next turn with retries
};

// A text-replacement shortcut found in a text.
struct ReplacementMatch {
  Range range;
  std::u16string with;
  bool operator==(const ReplacementMatch&) const = default;
};

// An automatic edit typing undo can take back.
struct TypingEdit {
  static constexpr std::size_t maxUnits = 4096;
  static constexpr std::size_t capacity = 32;
  static constexpr double lifetime = 900;

  ClientIdentity client = nullptr;
  std::uint64_t focusEpoch = 0;
  Range range;
  std::u16string original;
  std::u16string replacement;
  std::int64_t prefixStart = 0;
  std::u16string prefix;
  std::optional<std::u16string> following;
  std::string label;
  double time = 0;
};

// An open paired bracket.
struct PairAnchor {
  std::int64_t location = 0;
  std::string open;
  std::string close;
  std::string prefix;
};

}  // namespace gareum::app

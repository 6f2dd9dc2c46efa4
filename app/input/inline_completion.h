// Tab completion of personal expressions: the records of a lookup, a proposal, an acceptance and an
// application's write health, and the rules a proposal has to meet.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "input/completion_source.h"
#include "input/text_client.h"

namespace gareum::app {

namespace CompletionRules {

// Wait after the space before looking up, in seconds.
inline constexpr double debounce = 0.15;
// UTF-16 units read before the caret for the query, and after it for the fingerprint.
inline constexpr std::int64_t contextUnits = 512;
inline constexpr std::int64_t followingUnits = 16;
inline constexpr std::string_view hint = "Tab 완성 · Esc 닫기 · 아직 본문에 넣지 않았습니다";

// Terminals, code editors, composition hosts and remote viewers never complete.
bool excluded(std::string_view app);
// A fingerprint of the text after a location: 16 units, U+0001, one unit; U+0000 for a read that
// gives nothing.
std::u16string following(TextClient& client, std::int64_t location);
// Whether the item really continues the context: its matched part is exactly the context's end and the
// remainder does not merge with the context's last character.
bool consistent(const CompletionItem& item, std::u16string_view context);

}  // namespace CompletionRules

// The state a lookup was made in.
struct CompletionSnapshot {
  ClientIdentity client = nullptr;
  std::string app;
  std::uint64_t focusEpoch = 0;
  std::uint64_t keySerial = 0;
  std::uint64_t correctionEpoch = 0;
  std::int64_t caret = 0;
  std::u16string context;
  std::u16string following;
  bool operator==(const CompletionSnapshot&) const = default;
};

// A completion on offer, with the token of its display.
struct CompletionProposal {
  CompletionSnapshot snapshot;
  std::string id;
  std::u16string remainder;
  std::int64_t matchedUTF16 = 0;
  int token = 0;
};

// The last accepted completion, which Shift+Tab can take back for a while.
struct CompletionUndo {
  static constexpr double lifetime = 60;
  ClientIdentity client = nullptr;
  std::uint64_t focusEpoch = 0;
  std::int64_t location = 0;
  std::u16string inserted;
  double time = 0;
};

// The outcomes of an application's last completion writes.
struct CompletionHealth {
  // The longest a lookup's reading or an acceptance may take, in seconds.
  static constexpr double ceiling = 0.016;
  static constexpr std::size_t kept = 100;

  std::deque<bool> recent;  // true: the write failed; oldest first

  // Appends an outcome; true when the application should stop completing.
  bool record(bool failed);
};

}  // namespace gareum::app

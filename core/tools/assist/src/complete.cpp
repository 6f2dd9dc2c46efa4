// Completion: the longest phrase prefix that ends the typed text, at word and cluster cuts.
#include "complete.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "commands.h"
#include "text.h"
#include "unicode.h"

namespace gareum_assist {
namespace {

constexpr std::size_t kTailChars = 256;
constexpr std::size_t kMaxCompletions = 3;
constexpr std::size_t kMinMatchedChars = 2;
constexpr std::string_view kCapitalSigma = "\u03A3";

// The last 256 scalar values of the text.
std::string_view tail_of(std::string_view text) {
  std::size_t start = text.size();
  for (std::size_t count = 0; count < kTailChars && start > 0; ++count)
    previous(text, start);
  return text.substr(start);
}

bool continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether the text holds at least kMinMatchedChars characters that are not whitespace; stops
// reading as soon as it has them.
bool enough_characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < kMinMatchedChars;)
    count += is_whitespace(gareum::unicode::next(text, pos)) ? 0 : 1;
  return count >= kMinMatchedChars;
}

// The character starts of a text, keyed by their character, so that a phrase is tried only where
// the text holds the phrase's first character.
class StartIndex {
 public:
  using Start = std::pair<char32_t, std::size_t>;

  void add(char32_t c, std::size_t pos) { starts_.emplace_back(c, pos); }
  void sort() { std::sort(starts_.begin(), starts_.end()); }
  // The starts holding `c`, by ascending offset.
  std::pair<const Start*, const Start*> of(char32_t c) const {
    auto range = std::equal_range(starts_.begin(), starts_.end(), Start{c, 0},
                                  [](const Start& a, const Start& b) { return a.first < b.first; });
    return {starts_.data() + (range.first - starts_.begin()),
            starts_.data() + (range.second - starts_.begin())};
  }

 private:
  std::vector<Start> starts_;
};

// What the matching needs of the typed tail, worked out once per request.
struct Tail {
  std::string_view bytes;
  StartIndex any_start;                  // every character start
  StartIndex word_start;                 // starts not preceded by a word character (a word may begin there)
  std::vector<signed char> cluster_cut;  // is_boundary(bytes, pos), -1 until asked
  std::string folded;
  StartIndex folded_start;

  explicit Tail(std::string_view typed) : bytes(tail_of(typed)), folded(fold(bytes)) {
    // Walk back from the end, as the word rule reads the character before a start.
    std::vector<StartIndex::Start> starts;
    for (std::size_t pos = bytes.size(); pos > 0;) {
      char32_t c = previous(bytes, pos);
      starts.emplace_back(c, pos);
    }
    bool after_word = false;
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      any_start.add(it->first, it->second);
      if (!after_word)
        word_start.add(it->first, it->second);
      after_word = is_word(it->first);
    }
    any_start.sort();
    word_start.sort();
    cluster_cut.assign(bytes.size() + 1, -1);
    for (std::size_t pos = 0; pos < folded.size();) {
      std::size_t start = pos;
      folded_start.add(gareum::unicode::next(folded, pos), start);
    }
    folded_start.sort();
  }

  bool is_cluster_cut(std::size_t pos) {
    if (cluster_cut[pos] < 0)
      cluster_cut[pos] = is_boundary(bytes, pos) ? 1 : 0;
    return cluster_cut[pos] == 1;
  }
};

// The cut of the longest prefix of `text` that completes the tail, or 0.
std::size_t exact_cut(std::string_view text, char32_t first_char, Tail& tail) {
  // Never from the middle of a word, unless the phrase itself begins with punctuation.
  bool starts_word = is_word(first_char) || is_extend(first_char);
  auto [begin, end] = (starts_word ? tail.word_start : tail.any_start).of(first_char);
  std::size_t longest = std::min(text.size() - 1, tail.bytes.size());
  // Ascending offsets are descending prefix lengths.
  for (auto it = begin; it != end; ++it) {
    std::size_t pos = it->second;
    std::size_t cut = tail.bytes.size() - pos;
    if (cut > longest)
      continue;
    if (text[cut - 1] != tail.bytes.back() || continuation(text[cut]))
      continue;
    if (std::memcmp(text.data(), tail.bytes.data() + pos, cut) != 0)
      continue;
    if (!is_boundary(text, cut) || !tail.is_cluster_cut(pos))
      continue;
    if (enough_characters(text.substr(0, cut)))
      return cut;
  }
  return 0;
}

// The lower-case form of a phrase, produced only as far as it is read. Lower-casing goes one
// character at a time, except in a text with a capital sigma, whose form depends on what follows
// it: such a text is lowered whole.
class Lowered {
 public:
  explicit Lowered(std::string_view text) : text_(text) {}

  // Byte i of the lower-case text, lowering more of it when needed; false past its end.
  bool has(std::size_t i) {
    while (out_.size() <= i && read_ < text_.size())
      lower_one();
    return i < out_.size();
  }
  char operator[](std::size_t i) const { return out_[i]; }
  std::string_view prefix(std::size_t cut) const { return std::string_view(out_).substr(0, cut); }
  // What has been lowered so far: whole characters.
  std::string_view read() const { return out_; }

 private:
  void lower_one() {
    auto lead = static_cast<unsigned char>(text_[read_]);
    if (lead < 0x80) {
      out_.push_back(lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead - 'A' + 'a') : text_[read_]);
      ++read_;
      return;
    }
    std::size_t start = read_;
    gareum::unicode::next(text_, read_);
    std::string_view character = text_.substr(start, read_ - start);
    if (lower_is_identity(character)) {
      out_.append(character);
      return;
    }
    if (!sigma_checked_) {
      sigma_checked_ = true;
      // What was lowered so far is ASCII or caseless, which the whole text's lowering keeps.
      if (text_.find(kCapitalSigma) != std::string_view::npos) {
        out_ = lower(text_);
        read_ = text_.size();
        return;
      }
    }
    out_ += lower(character);
  }

  std::string_view text_;
  std::size_t read_ = 0;
  std::string out_;
  bool sigma_checked_ = false;
};

// Whether a prefix of the lower-cased text ends the folded tail, shortest prefix first.
bool folded_match(std::string_view text, Tail& tail) {
  Lowered lowered(text);
  if (!lowered.has(0))
    return false;
  std::string_view folded = tail.folded;
  std::size_t first = 0;
  char32_t first_char = gareum::unicode::next(lowered.read(), first);
  auto [begin, end] = tail.folded_start.of(first_char);
  // Descending offsets are ascending prefix lengths.
  for (auto it = end; it != begin;) {
    --it;
    std::size_t pos = it->second;
    std::size_t cut = folded.size() - pos;
    std::size_t i = 0;
    while (i < cut && lowered.has(i) && lowered[i] == folded[pos + i])
      ++i;
    if (i < cut) {
      if (!lowered.has(i))
        return false;  // the lower-cased text is shorter than this and every longer cut
      continue;
    }
    // The cut leaves at least one character, on a character boundary.
    if (!lowered.has(cut))
      return false;
    if (continuation(lowered[cut]))
      continue;
    if (enough_characters(lowered.prefix(cut)))
      return true;
  }
  return false;
}

}  // namespace

Completions complete(const std::vector<Entry>& entries, std::string_view typed, std::uint64_t today) {
  Completions result;
  Tail tail(typed);
  if (tail.bytes.empty())
    return result;

  for (const Entry& entry : entries) {
    std::string_view text = entry.text;
    if (text.size() < 2)
      continue;
    std::size_t first = 0;
    char32_t first_char = gareum::unicode::next(text, first);
    if (std::size_t cut = exact_cut(text, first_char, tail)) {
      result.completions.push_back(AssistCompletion{entry.id, entry.text, std::string(text.substr(cut)),
                                                    gareum::unicode::utf16_length(text.substr(0, cut)),
                                                    score(entry, today), entry.last_copied_day});
      continue;
    }
    if (folded_match(text, tail))
      ++result.normalized_only;
  }

  std::sort(result.completions.begin(), result.completions.end(),
            [](const AssistCompletion& a, const AssistCompletion& b) {
              if (a.matched_utf16 != b.matched_utf16)
                return a.matched_utf16 > b.matched_utf16;
              if (a.score != b.score)
                return a.score > b.score;
              if (a.last_copied_day != b.last_copied_day)
                return a.last_copied_day > b.last_copied_day;
              return a.text < b.text;
            });
  if (result.completions.size() > kMaxCompletions)
    result.completions.resize(kMaxCompletions);
  return result;
}

}  // namespace gareum_assist

// The result document: derived trace values and the compact JSON writer.
#include "document.h"

#include <utility>

#include "autocorrect.h"
#include "hangul.h"
#include "json.h"
#include "store_json.h"
#include "unicode.h"

namespace gareum::prompt_replay {
namespace {

// Turns the record of each replayed word into a result row and writes the rows as JSON. build_row
// moves the record's strings into the row and, when tracing, derives the stable key and the commit
// flip from the previews. It leaves settled_text empty; settle fills that in from the finished
// line of a sentence, so it has to run before to_json for the value to appear. A Hangul syllable
// here is a precomposed one, U+AC00 to U+D7A3, and this test decides how expected_displays splits
// a word.
bool is_syllable(char32_t c) {
  return c >= 0xAC00 && c <= 0xD7A3;
}

std::string_view trim_trailing_spaces(std::string_view text) {
  while (text.ends_with(' '))
    text.remove_suffix(1);
  return text;
}

// The byte lengths of the text's first 1, 2, … characters.
std::vector<std::size_t> prefix_ends(std::string_view text) {
  // Each end falls on a character boundary, so cutting the text there never splits a UTF-8
  // sequence.
  std::vector<std::size_t> ends;
  for (std::size_t pos = 0; pos < text.size();) {
    unicode::next(text, pos);
    ends.push_back(pos);
  }
  return ends;
}

// The sorted key order is kept by hand: a new field has to be written at its alphabetical place,
// inside a trace block if only traced rows carry it.
void append_row(std::string& out, const Row& row) {
  const Trace* trace = row.trace ? &*row.trace : nullptr;
  out.push_back('{');
  if (trace) {
    json::append_key(out, "commit_elapsed_us", true);
    store::json::append_number(out, trace->commit_elapsed_us);
    json::append_key(out, "commit_flip");
    json::append_bool(out, trace->commit_flip);
  }
  // Without a trace this is the first key and takes no comma; with one, the commit fields came
  // before it.
  json::append_key(out, "confidence", !trace);
  json::append_string(out, row.confidence);
  if (trace) {
    json::append_key(out, "context");
    json::append_string(out, trace->context);
    json::append_key(out, "effective_context");
    json::append_string(out, trace->effective_context);
    json::append_key(out, "elapsed_us");
    out.push_back('[');
    for (std::size_t i = 0; i < trace->elapsed_us.size(); ++i) {
      if (i > 0)
        out.push_back(',');
      store::json::append_number(out, trace->elapsed_us[i]);
    }
    out.push_back(']');
    json::append_key(out, "final");
    json::append_string(out, row.text);
  }
  json::append_key(out, "keys");
  json::append_string(out, row.keys);
  if (trace) {
    json::append_key(out, "preview");
    json::append_strings(out, trace->preview);
    json::append_key(out, "sentence_index");
    json::append_integer(out, trace->sentence_index);
    json::append_key(out, "settled_text");
    if (trace->settled_text)
      json::append_string(out, *trace->settled_text);
    else
      out.append("null");
    json::append_key(out, "stable_key");
    out.append(trace->stable_key ? std::to_string(*trace->stable_key) : "null");
  }
  json::append_key(out, "text");
  json::append_string(out, row.text);
  if (trace) {
    json::append_key(out, "typed_text");
    json::append_string(out, trace->typed_text);
  }
  json::append_key(out, "word");
  json::append_string(out, row.word);
  if (trace) {
    json::append_key(out, "word_index");
    json::append_integer(out, trace->word_index);
  }
  out.push_back('}');
}

}  // namespace

// Example: "ab가" gives "a" and "ab", then "ab" followed by the composition of each longer prefix
// of the keys of "가".
std::vector<std::string> expected_displays(std::string_view word) {
  std::vector<std::string> displays;
  std::string done;
  std::size_t pos = 0;
  while (pos < word.size()) {
    // One run: syllables only, or no syllable at all.
    std::size_t start = pos;
    std::size_t next = pos;
    // The first character only sets the kind of the run and is read again by the loop, where it
    // must match, so each run takes at least one character and the outer loop ends.
    bool hangul = is_syllable(unicode::next(word, next));
    while (pos < word.size()) {
      next = pos;
      if (is_syllable(unicode::next(word, next)) != hangul)
        break;
      pos = next;
    }
    std::string_view run = word.substr(start, pos - start);
    std::string run_keys = hangul::to_keys(run);
    for (std::size_t end : prefix_ends(run_keys)) {
      std::string_view prefix = std::string_view(run_keys).substr(0, end);
      displays.push_back(done + (hangul ? hangul::compose(prefix) : std::string(prefix)));
    }
    // Later runs build on the word's own text, not on the last composed display.
    done.append(run);
  }
  return displays;
}

std::optional<std::size_t> stable_key(const std::vector<std::string>& previews,
                                      const std::vector<std::string>& expected,
                                      std::string_view final_text,
                                      std::string_view word) {
  // Only the keys both lists have are compared; surplus entries in the longer list are ignored.
  const std::size_t compared = std::min(previews.size(), expected.size());
  if (final_text != word || compared == 0)
    return std::nullopt;
  std::size_t last_mismatch = 0;  // 1-based; 0 for none
  for (std::size_t i = 0; i < compared; ++i) {
    if (previews[i] != expected[i])
      last_mismatch = i + 1;
  }
  // A mismatch at the last compared key leaves no key from which the display was right.
  if (last_mismatch == compared)
    return std::nullopt;
  // Example: with five compared keys and mismatches at 1 and 3 the result is 4; with none it is 1.
  return last_mismatch + 1;
}

// No preview at all counts as a flip, and that test also keeps back() off an empty vector.
bool commit_flip(const std::vector<std::string>& previews, std::string_view final_text) {
  return previews.empty() || previews.back() != final_text;
}

Row build_row(WordRecord record, bool trace) {
  Row row;
  row.confidence = std::move(record.confidence);
  row.keys = std::move(record.keys);
  row.text = std::move(record.final_text);
  row.word = std::move(record.word);
  if (!trace)
    return row;
  Trace& traced = row.trace.emplace();
  traced.commit_elapsed_us = record.commit_latency;
  // The derived values read record.previews, so they must be computed before the previews are
  // moved into the trace below. The text and word were already moved, so they are read from the
  // row.
  traced.commit_flip = commit_flip(record.previews, row.text);
  traced.stable_key = stable_key(record.previews, expected_displays(row.word), row.text, row.word);
  traced.context = std::move(record.context);
  traced.effective_context = std::move(record.effective_context);
  traced.elapsed_us = std::move(record.key_latencies);
  traced.preview = std::move(record.previews);
  traced.sentence_index = record.sentence_index;
  traced.typed_text = std::string(trim_trailing_spaces(record.word_text));
  traced.word_index = record.word_index;
  return row;
}

// Row i gets piece i, so rows must begin at the sentence's first word. Example: "a  b " with two
// words gives the pieces "a" and "b", as runs of white space make no empty pieces.
void settle(std::string_view line, std::size_t words, std::span<Row> rows) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t start = pos;
    if (autocorrect::is_white_space(unicode::next(line, pos))) {
      if (!piece.empty())
        pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before the next piece is
      // collected.
      piece.clear();
    } else {
      piece.append(line, start, pos - start);
    }
  }
  if (!piece.empty())
    pieces.push_back(std::move(piece));
  // One piece too many or too few could shift every later position, so a differing count sets all
  // traced rows to null.
  const bool matched = pieces.size() == words;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].trace)
      rows[i].trace->settled_text =
          matched && i < pieces.size() ? std::optional<std::string>(pieces[i]) : std::nullopt;
  }
}

std::string to_json(const Document& document) {
  std::string out = "{";
  json::append_key(out, "id", true);
  json::append_string(out, document.id);
  json::append_key(out, "rows");
  out.push_back('[');
  for (std::size_t i = 0; i < document.rows.size(); ++i) {
    if (i > 0)
      out.push_back(',');
    append_row(out, document.rows[i]);
  }
  out.push_back(']');
  json::append_key(out, "schema");
  json::append_integer(out, kSchema);
  out.push_back('}');
  return out;
}

}  // namespace gareum::prompt_replay

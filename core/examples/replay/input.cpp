// Strict readers of the configuration and prompt lines.
#include "input.h"

#include "store_json.h"
#include "unicode.h"

namespace gareum::prompt_replay {
namespace {

using store::json::Cursor;
using store::json::Invalid;
using store::json::Kind;
using store::json::Token;

// Reads a configuration or a prompt from one JSON line, given either as an object with named
// fields or as an array in fixed order. read_line checks the encoding, tokenizes the line and
// hands a Cursor to the lambda of read_config or read_prompt, which consumes the tokens strictly
// from front to back. A refusal at any depth travels as Invalid to read_line and becomes an empty
// result, so callers learn that a line was refused but not why.
std::string text(Cursor& cursor) {
  if (!cursor.at(Kind::string))
    cursor.expected("a string");
  return cursor.string_or_null();
}

std::optional<std::string> text_or_null(Cursor& cursor) {
  if (cursor.at(Kind::null)) {
    // The null has to be consumed, or the next read would meet it again.
    cursor.skip();
    return std::nullopt;
  }
  return text(cursor);
}

std::vector<std::vector<std::string>> sentences(Cursor& cursor) {
  std::vector<std::vector<std::string>> out;
  if (!cursor.enter(Kind::array))
    cursor.expected("a list of sentences");
  while (!cursor.leave_array()) {
    // The reference stays good while the words are added, because out grows again only after the
    // inner list has ended. An empty inner list still counts as a sentence.
    std::vector<std::string>& sentence = out.emplace_back();
    if (!cursor.enter(Kind::array))
      cursor.expected("a list of words");
    while (!cursor.leave_array())
      sentence.push_back(text(cursor));
  }
  return out;
}

// Marks a field as read; a field given twice is refused.
void take_once(Cursor& cursor, bool& seen) {
  if (seen)
    cursor.fail("duplicate field");
  seen = true;
}

void end_array(Cursor& cursor) {
  if (!cursor.leave_array())
    cursor.fail("too many elements");
}

// Runs `read` over the tokens of the line; nothing when the line is not one JSON value or `read`
// refuses it.
template <typename Record, typename Read>
std::optional<Record> read_line(std::string_view line, Read read) {
  // The tokenizer would pass over a byte-order mark, which is not white space.
  if (line.starts_with("\xEF\xBB\xBF") || !unicode::valid_utf8(line))
    return std::nullopt;
  auto tokens = store::json::tokenize(line);
  // The list points into tokens, which therefore has to outlive the cursor.
  auto* list = std::get_if<std::vector<Token>>(&tokens);
  if (!list)
    return std::nullopt;
  try {
    Cursor cursor(line, *list);
    return read(cursor);
  } catch (const Invalid&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Config> read_config(std::string_view line) {
  return read_line<Config>(line, [](Cursor& cursor) {
    Config config;
    if (cursor.enter(Kind::object)) {
      // One flag per field detects repeats; only dictionary is also required, and the other two
      // keep the defaults of Config when left out.
      bool dictionary = false, preferences = false, trace = false;
      std::string key;
      while (cursor.next_key(key)) {
        if (key == "dictionary") {
          take_once(cursor, dictionary);
          config.dictionary = text(cursor);
        } else if (key == "preferences_file") {
          take_once(cursor, preferences);
          config.preferences_file = text_or_null(cursor);
        } else if (key == "trace_prefixes") {
          take_once(cursor, trace);
          config.trace_prefixes = cursor.boolean();
        } else {
          // An unknown field is tolerated, but its value must be passed over so that next_key
          // finds the following name.
          cursor.skip();
        }
      }
      if (!dictionary)
        cursor.fail("missing field");
    } else if (cursor.enter(Kind::array)) {
      config.dictionary = text(cursor);
      config.preferences_file = text_or_null(cursor);
      // Only the third element may be left off: ["d", null] and ["d", null, true] are both
      // accepted, while a fourth element is refused.
      if (!cursor.leave_array()) {
        config.trace_prefixes = cursor.boolean();
        end_array(cursor);
      }
    } else {
      cursor.expected("a configuration");
    }
    return config;
  });
}

std::optional<Prompt> read_prompt(std::string_view line) {
  return read_line<Prompt>(line, [](Cursor& cursor) {
    Prompt prompt;
    if (cursor.enter(Kind::object)) {
      bool id = false, listed = false;
      std::string key;
      while (cursor.next_key(key)) {
        if (key == "id") {
          take_once(cursor, id);
          prompt.id = text(cursor);
        } else if (key == "sentences") {
          take_once(cursor, listed);
          prompt.sentences = sentences(cursor);
        } else {
          cursor.skip();
        }
      }
      // Both fields are required, though the list of sentences may be empty.
      if (!id || !listed)
        cursor.fail("missing field");
    } else if (cursor.enter(Kind::array)) {
      prompt.id = text(cursor);
      prompt.sentences = sentences(cursor);
      // The array form holds exactly two elements, the id and the sentences.
      end_array(cursor);
    } else {
      cursor.expected("a prompt");
    }
    return prompt;
  });
}

}  // namespace gareum::prompt_replay

// The settings bundle: its pretty writer, strict reader, and the merge of an imported bundle.
#include "bundle.h"

#include <algorithm>
#include <array>

#include "store_json.h"
#include "sync_value.h"

namespace gareum::bundle {
namespace {

using store::json::append_number;
using store::json::append_string;
using store::json::Cursor;
using store::json::Kind;

// Callers write a comma before calling this, so separators end the line before the break. Depth 0
// gives a bare line break, as needed before the document's last brace.
void line(std::string& out, std::size_t depth) {
  out.push_back('\n');
  out.append(depth * 2, ' ');
}

// Writes no comma of its own: the caller pushes one before each member except the first of its
// object.
void member(std::string& out, std::size_t depth, std::string_view name) {
  line(out, depth);
  append_string(out, name);
  out.append(": ");
}

// `depth` is the level of the member that holds the list: items go one level deeper and the
// closing bracket returns to it. An empty list stays on the member's line.
void append_texts(std::string& out, const std::vector<std::string>& list, std::size_t depth) {
  if (list.empty()) {
    out.append("[]");
    return;
  }
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0)
      out.push_back(',');
    line(out, depth + 1);
    append_string(out, list[i]);
  }
  line(out, depth);
  out.push_back(']');
}

// The caller has already placed the indent, and `depth` says where the opening brace stands. At
// depth 3 the brace follows six spaces and the fields follow eight.
void append_entry(std::string& out, const prefs::LearnedWord& word, std::size_t depth) {
  out.push_back('{');
  member(out, depth + 1, "Raw");
  append_string(out, word.raw);
  out.push_back(',');
  member(out, depth + 1, "Keys");
  append_string(out, word.keys);
  out.push_back(',');
  member(out, depth + 1, "Korean");
  out.append(word.korean ? "true" : "false").push_back(',');
  member(out, depth + 1, "Sequence");
  out.append(std::to_string(word.sequence)).push_back(',');
  member(out, depth + 1, "Context");
  append_string(out, word.context);
  out.push_back(',');
  member(out, depth + 1, "KoreanWeight");
  append_number(out, word.korean_weight);
  out.push_back(',');
  member(out, depth + 1, "EnglishWeight");
  append_number(out, word.english_weight);
  line(out, depth);
  out.push_back('}');
}

// Fields may come in any order. Problems leave as store::json::Invalid, which parse turns into its
// message.
Bundle read_bundle(Cursor& cursor) {
  // The order matters twice: the switch below uses these positions as case numbers, and the
  // closing loop treats the first three as required.
  static constexpr std::array<std::string_view, 6> kNames = {"Format", "Kind",    "Words",
                                                             "Keep",   "Convert", "Settings"};
  if (!cursor.enter(Kind::object))
    cursor.expected("a bundle");
  Bundle bundle;
  bool seen[kNames.size()] = {};
  std::string key;
  while (cursor.next_key(key)) {
    std::size_t field =
        static_cast<std::size_t>(std::find(kNames.begin(), kNames.end(), key) - kNames.begin());
    // An unknown name gives position 6, the size of the array. Its value must still be consumed so
    // that the cursor stands at the next key, and this test must precede `seen[field]`, which has
    // no slot 6.
    if (field == kNames.size()) {
      cursor.skip();
      continue;
    }
    if (seen[field])
      cursor.fail("duplicate field `" + key + "`");
    seen[field] = true;
    switch (field) {
      case 0:
        bundle.format = cursor.int32();
        break;
      case 1:
        bundle.kind = cursor.string();
        break;
      case 2:
        bundle.words = store::read_document(cursor);
        break;
      case 3:
        bundle.keep = cursor.strings();
        break;
      case 4:
        bundle.convert = cursor.strings();
        break;
      // Only position 5, "Settings", reaches this case, as 6 was handled above. The type is tested
      // before reading, so an array or a number here is refused.
      default:
        if (!cursor.at(Kind::object))
          cursor.expected("a map of settings");
        bundle.settings = sync::read_value(cursor);
        break;
    }
  }
  // Format, Kind and Words must be present. Without Keep, Convert or Settings the bundle keeps its
  // defaults: empty lists and an empty object.
  for (std::size_t field = 0; field < 3; ++field) {
    if (!seen[field])
      cursor.fail("missing field `" + std::string(kNames[field]) + "`");
  }
  return bundle;
}

}  // namespace

// The top-level member names written here are the ones read_bundle looks up in kNames, so a rename
// has to be made in both places.
std::string export_(const prefs::WordPreferences& preferences,
                    const exceptions::Exceptions& lists,
                    std::string_view settings) {
  const prefs::Export exported = preferences.export_();
  std::optional<json::Value> object = sync::parse_value(settings);
  if (!object || !object->is_object())
    object = json::Value::object();

  std::string out;
  // A rough size to spare reallocations: 10 words reserve 2256 bytes. Longer text still grows the
  // string as usual.
  out.reserve(256 + exported.words.size() * 200);
  out.push_back('{');
  member(out, 1, "Format");
  out.append(std::to_string(kFormat)).push_back(',');
  member(out, 1, "Kind");
  append_string(out, kKind);
  out.push_back(',');
  member(out, 1, "Words");
  out.push_back('{');
  member(out, 2, "Format");
  // The nested word document carries its own format number, separate from the bundle's, and import
  // checks the two separately.
  out.append(std::to_string(store::kFormat)).push_back(',');
  member(out, 2, "Entries");
  if (exported.words.empty()) {
    out.append("[]");
  } else {
    out.push_back('[');
    for (std::size_t i = 0; i < exported.words.size(); ++i) {
      if (i > 0)
        out.push_back(',');
      line(out, 3);
      append_entry(out, exported.words[i], 3);
    }
    line(out, 2);
    out.push_back(']');
  }
  line(out, 1);
  out.append("},");
  member(out, 1, "Keep");
  append_texts(out, lists.keep(), 1);
  out.push_back(',');
  member(out, 1, "Convert");
  append_texts(out, lists.convert(), 1);
  out.push_back(',');
  member(out, 1, "Settings");
  sync::append_pretty(out, *object, 1);
  line(out, 0);
  out.push_back('}');
  return out;
}

// Checks structure only. A bundle of another kind or format still parses; import is what refuses
// it.
std::variant<Bundle, std::string> parse(std::string_view text) {
  text = store::json::skip_byte_order_marks(text);
  auto tokens = store::json::tokenize(text);
  if (auto* error = std::get_if<std::string>(&tokens))
    return "parse: " + *error;
  Cursor cursor(text, std::get<std::vector<store::json::Token>>(tokens));
  try {
    return read_bundle(cursor);
  } catch (store::json::Invalid& invalid) {
    return "parse: " + invalid.description;
  }
}

// Each refusal returns before the first change to the preferences or lists, so a new check belongs
// above the call to restore.
std::variant<Imported, std::string> import(std::string_view text,
                                           prefs::WordPreferences& preferences,
                                           exceptions::Exceptions& lists) {
  auto parsed = parse(text);
  if (auto* error = std::get_if<std::string>(&parsed))
    return std::move(*error);
  Bundle& bundle = std::get<Bundle>(parsed);
  if (bundle.kind != kKind || bundle.format != kFormat)
    return "not a Gareum bundle (kind " + bundle.kind + ", format " + std::to_string(bundle.format) + ")";
  if (bundle.words.format != 1 && bundle.words.format != 2)
    return "unknown word format " + std::to_string(bundle.words.format);

  // Every imported word is numbered newer than every word held, in the bundle's own order.
  std::vector<prefs::LearnedWord> words = preferences.export_().words;
  // Takes the last word's number as the highest held, which relies on export_ listing words by
  // ascending sequence. With no words held, the first imported one gets 1.
  const std::int64_t base = words.empty() ? 0 : words.back().sequence;
  std::vector<store::Entry> entries = bundle.words.entries;
  // The stable sort keeps document order among equal numbers. With base 40, imported sequences 7,
  // 3, 7 are taken as 3, 7, 7 and become 41, 42, 43.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const store::Entry& a, const store::Entry& b) { return a.sequence < b.sequence; });
  std::int64_t sequence = base;
  for (const store::Entry& entry : entries) {
    prefs::LearnedWord word = entry;
    word.sequence = ++sequence;
    words.push_back(std::move(word));
  }
  // `words` holds the earlier words followed by the imported ones, so restore receives the whole
  // merged list and not just the additions.
  preferences.restore(words);

  std::vector<std::string> keep = lists.keep();
  keep.insert(keep.end(), bundle.keep.begin(), bundle.keep.end());
  std::vector<std::string> convert = lists.convert();
  convert.insert(convert.end(), bundle.convert.begin(), bundle.convert.end());
  // Held entries come first and imported ones after them, with no duplicates removed here. Both
  // lists are handed over in one call.
  lists.set(keep, convert);

  // A bundle of five words reports five even if some were already held. The settings are only
  // returned as text for the caller; nothing here applies them.
  return Imported{bundle.words.entries.size(), bundle.keep.size(), bundle.convert.size(),
                  sync::compact(bundle.settings)};
}

}  // namespace gareum::bundle

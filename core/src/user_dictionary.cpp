// User dictionary text: line grammar, subscription lines and the reading of downloaded pages.
#include "user_dictionary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

#include "unicode.h"

namespace gareum::user_dictionary {
namespace {

using autocorrect::is_white_space;
using autocorrect::trim;

// Turns line-based dictionary text into word lists and correction entries, and digs that text or a
// subscription address out of downloaded content. Parsing splits the text into lines, cleans each
// one, tries the arrow form first and then keyword fields, and counts a line it can't use instead
// of failing. The subscription search shares the same splitting and cleaning, so both readers
// agree on which lines name an address. Extraction tells JSON, HTML and plain text apart by how
// the body begins; markup loses its tags first and has its character references decoded after
// that. No mutable state is kept between calls.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kAddressLimit = 2048;

enum class List { keep, convert, nofix, fixes, none };

struct Keyword {
  std::string_view word;
  List list;
};

// The ASCII spellings must stay lower-case here, because list_of lowers the typed command before
// comparing it.
constexpr std::array<Keyword, 10> kKeywords = {{
    {"keep", List::keep},
    {"유지", List::keep},
    {"안바꿈", List::keep},
    {"convert", List::convert},
    {"바꿈", List::convert},
    {"한글", List::convert},
    {"nofix", List::nofix},
    {"교정안함", List::nofix},
    {"fix", List::fixes},
    {"교정", List::fixes},
}};

// Returns none for an unknown command, which parse then counts as a rejected line.
List list_of(std::string_view command) {
  std::string lowered = unicode::ascii_lower(command);
  for (const auto& keyword : kKeywords)
    if (lowered == keyword.word)
      return keyword.list;
  return List::none;
}

// Decodes one whole character instead of looking at one byte, so multi-byte white space can be
// recognized too.
bool starts_with_white(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && is_white_space(unicode::next(text, pos));
}

// The comment cut, trimming and byte-order marks every line goes through.
std::string_view clean_line(std::string_view line) {
  // The space is part of the marker: "C#" keeps its "#", while "keep  word #note" is cut after
  // "word". A line that begins with "#" is not cut here; parse skips it.
  if (auto comment = line.find(" #"); comment != std::string_view::npos)
    line = line.substr(0, comment);
  line = trim(line);
  bool marks = false;
  // Trimming came first, so a mark behind leading spaces is found as well. Repeated marks are all
  // removed, and the second trim takes away white space that stood behind them.
  while (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
    marks = true;
  }
  return marks ? trim(line) : line;
}

// The rest of a subscription line, or none when the line is not one.
std::optional<std::string_view> subscribe_rest(std::string_view line) {
  for (std::string_view word : {std::string_view("subscribe"), std::string_view("구독")}) {
    // White space must follow the word, so "subscribers" is no subscription line. The match is
    // case-sensitive, and the returned rest still has its leading white space.
    if (line.substr(0, word.size()) == word && starts_with_white(line.substr(word.size())))
      return line.substr(word.size());
  }
  return std::nullopt;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // With <= an empty text gives one empty line, and "a\n" gives "a" and an empty line. The views
  // point into the given text, which must outlive them.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return lines;
}

// Fields separated by "|", tabs or two spaces, trimmed, empty ones dropped.
std::vector<std::string> fields_of(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The loop adds its own step to these two, so the three bytes become a single tab.
    if (line.compare(i, 3, " | ") == 0) {
      text += '\t';
      i += 2;
    } else {
      // Every bar turns into a separator, so no field can contain one.
      text += line[i] == '|' ? '\t' : line[i];
    }
  }
  std::vector<std::string> fields;
  auto add = [&](std::string_view field) {
    field = trim(field);
    if (!field.empty())
      fields.emplace_back(field);
  };
  std::string_view rest = text;
  while (true) {
    std::size_t tab = rest.find('\t');
    std::string_view piece = rest.substr(0, tab);
    while (true) {
      // A single space stays inside a field: "fix  a b  c" gives "fix", "a b" and "c".
      std::size_t gap = piece.find("  ");
      if (gap == std::string_view::npos) {
        add(piece);
        break;
      }
      add(piece.substr(0, gap));
      piece.remove_prefix(gap);
      // The whole run of white space goes, so three or more spaces still separate only once.
      while (!piece.empty()) {
        std::size_t next = 0;
        if (!is_white_space(unicode::next(piece, next)))
          break;
        piece.remove_prefix(next);
      }
    }
    if (tab == std::string_view::npos)
      break;
    rest.remove_prefix(tab + 1);
  }
  return fields;
}

// An entry that could not be made and one that no longer fits in the full list are both counted as
// rejected.
void add_fix(UserDictionary& dictionary, std::optional<autocorrect::Entry> entry) {
  if (entry && dictionary.fixes.size() < kListLimit)
    dictionary.fixes.push_back(std::move(*entry));
  else
    ++dictionary.rejected;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Only the text is lowered, so the needle must already be lower-case. The result is an offset into
// the whole text, not relative to `from`.
std::size_t find_ascii_insensitive(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < needle.size() && same; ++k) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
      same = c == needle[k];
    }
    if (same)
      return i;
  }
  return std::string_view::npos;
}

bool is_block(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p", "div", "pre", "li", "tr", "h1", "h2", "h3", "h4"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

std::string strip_tags(std::string_view html) {
  std::string out;
  std::size_t pos = 0;
  while (pos < html.size()) {
    std::size_t open = html.find('<', pos);
    // Without another "<" the rest is plain text.
    if (open == std::string_view::npos) {
      out.append(html.substr(pos));
      break;
    }
    out.append(html.substr(pos, open - pos));
    std::size_t close = html.find('>', open + 1);
    // A "<" that is never closed is kept as text, so "a < b" comes through unchanged.
    if (close == std::string_view::npos) {
      out.append(html.substr(open));
      break;
    }
    std::string content = unicode::ascii_lower(trim(html.substr(open + 1, close - open - 1)));
    std::size_t name_start = content.find_first_not_of('/');
    if (name_start == std::string::npos)
      name_start = content.size();
    // The name ends at the first character that is not alphanumeric: "br/" gives "br" and "p
    // class=x" gives "p". A comment such as "<!-- x -->" gives an empty name and disappears
    // without output.
    std::size_t name_end = name_start;
    while (name_end < content.size() && std::isalnum(static_cast<unsigned char>(content[name_end])))
      ++name_end;
    std::string_view name = std::string_view(content).substr(name_start, name_end - name_start);
    bool closing = !content.empty() && content[0] == '/';
    pos = close + 1;
    if (name == "br") {
      out += '\n';
    } else if (closing && is_block(name)) {
      out += '\n';
    } else if (name == "td" || name == "th") {
      out += '\t';
    } else if (!closing && (name == "script" || name == "style")) {
      std::string end_tag = "</" + std::string(name);
      std::size_t end = find_ascii_insensitive(html, end_tag, pos);
      if (end == std::string_view::npos)
        break;
      pos = end;
    }
  }
  return out;
}

// "+digits" or "digits" in the given base, as an unsigned 32-bit number.
std::optional<std::uint32_t> number(std::string_view digits, int base) {
  if (!digits.empty() && digits[0] == '+')
    digits.remove_prefix(1);
  if (digits.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * base + digit;
    // Checking after each digit keeps the 64-bit value from overflowing, however long the input
    // is.
    if (value > 0xFFFFFFFFu)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> reference(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"lt", "<"},   {"gt", ">"},  {"amp", "&"},  {"quot", "\""},
      {"apos", "'"}, {"#39", "'"}, {"nbsp", " "}, {"#160", " "}};
  // The table is searched before the numeric forms, so "#160" takes its value from here.
  for (const auto& [key, value] : kNamed)
    if (name == key)
      return std::string(value);
  std::optional<std::uint32_t> code;
  if (name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
    code = number(name.substr(2), 16);
  else if (name.size() > 1 && name[0] == '#')
    code = number(name.substr(1), 10);
  // Surrogates and values above 0x10FFFF are not encodable characters; the reference then stays as
  // written. By contrast "#x2192" gives "→", the arrow parse looks for.
  if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
    return std::nullopt;
  return unicode::encode(*code);
}

std::string decode_references(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, amp - pos));
    // The semicolon must be within 11 bytes, which limits a name to 10 and stops a lone "&" from
    // searching far ahead.
    std::size_t semicolon = text.substr(amp + 1, 11).find(';');
    std::optional<std::string> decoded;
    if (semicolon != std::string_view::npos)
      decoded = reference(text.substr(amp + 1, semicolon));
    // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<". On failure
    // only the "&" is written, and scanning goes on right behind it.
    if (decoded) {
      out += *decoded;
      pos = amp + 1 + semicolon + 1;
    } else {
      out += '&';
      pos = amp + 1;
    }
  }
  return out;
}

std::string json_content(const nlohmann::json& document) {
  const nlohmann::json* item = &document;
  // Of an array only the first element is read.
  if (document.is_array()) {
    if (document.empty())
      return "";
    item = &document[0];
  }
  if (!item->is_object())
    return "";
  auto content = item->find("content");
  if (content == item->end())
    return "";
  if (content->is_object()) {
    // "raw" is preferred; "rendered" is used when "raw" is absent or not a string.
    for (const char* member : {"raw", "rendered"}) {
      auto found = content->find(member);
      if (found != content->end() && found->is_string())
        return html_text(found->get<std::string>());
    }
  }
  if (content->is_string())
    return html_text(content->get<std::string>());
  return html_text("");
}

}  // namespace

bool word_ok(std::string_view word) {
  // Validity is checked before the loop decodes any character. The limit counts characters, not
  // bytes, so 64 Hangul syllables pass at 192 bytes.
  if (word.empty() || !unicode::valid_utf8(word))
    return false;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < word.size();) {
    char32_t c = unicode::next(word, pos);
    if (is_control(c) || is_white_space(c) || ++count > 64)
      return false;
  }
  return true;
}

UserDictionary parse(std::string_view text) {
  UserDictionary dictionary;
  // Here `rejected` is 1 for the whole text, not for a line.
  if (text.size() > kTextLimit) {
    dictionary.rejected = 1;
    return dictionary;
  }
  for (auto raw : split_lines(text)) {
    std::string_view line = clean_line(raw);
    // Blank lines, comments and subscription lines are skipped without counting as rejected.
    if (line.empty() || line.front() == '#' || line.substr(0, 2) == "//" || subscribe_rest(line))
      continue;
    // "→" takes three bytes in UTF-8. It wins over "=>" even when that stands earlier in the line,
    // and either arrow wins over a keyword.
    std::size_t arrow = line.find("→");
    std::size_t arrow_size = 3;
    if (arrow == std::string_view::npos) {
      arrow = line.find("=>");
      arrow_size = 2;
    }
    if (arrow != std::string_view::npos) {
      add_fix(dictionary,
              autocorrect::user_entry(line.substr(0, arrow), line.substr(arrow + arrow_size), std::nullopt));
      continue;
    }
    auto fields = fields_of(line);
    List list = fields.empty() ? List::none : list_of(fields[0]);
    // The field count must match exactly: "keep word" with one space is a single field and is
    // rejected.
    if (fields.size() == 2 && (list == List::keep || list == List::convert || list == List::nofix)) {
      // The branches are lvalues of one type, so `words` refers to the dictionary's own list and
      // not to a copy.
      auto& words = list == List::keep      ? dictionary.keep
                    : list == List::convert ? dictionary.convert
                                            : dictionary.nofix;
      // A repeated word is stored again and uses up room in the list.
      if (word_ok(fields[1]) && words.size() < kListLimit)
        words.push_back(fields[1]);
      else
        ++dictionary.rejected;
    } else if (list == List::fixes && (fields.size() == 3 || fields.size() == 4)) {
      std::optional<std::string_view> kind;
      if (fields.size() == 4)
        kind = fields[3];
      add_fix(dictionary, autocorrect::user_entry(fields[1], fields[2], kind));
    } else {
      ++dictionary.rejected;
    }
  }
  return dictionary;
}

std::string html_text(std::string_view html) {
  // Tags go first, so an escaped "&lt;b&gt;" survives as the text "<b>" instead of being removed
  // as a tag.
  return decode_references(strip_tags(html));
}

std::string extract(std::string_view body) {
  while (body.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    body.remove_prefix(kByteOrderMark.size());
  while (!body.empty()) {
    std::size_t next = 0;
    if (!is_white_space(unicode::next(body, next)))
      break;
    body.remove_prefix(next);
  }
  if (body.empty())
    return "";
  if (body.front() == '{' || body.front() == '[') {
    // With exceptions turned off, bad JSON gives a discarded value, and text that merely starts
    // with "[" goes on to the checks below. Valid JSON without usable content gives an empty
    // result instead.
    auto document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_discarded())
      return json_content(document);
  }
  std::string head;
  std::size_t pos = 0;
  // Copies up to 512 whole characters, so the cut can't fall inside a multi-byte one.
  for (int count = 0; count < 512 && pos < body.size(); ++count) {
    std::size_t start = pos;
    unicode::next(body, pos);
    head.append(body.substr(start, pos - start));
  }
  head = unicode::ascii_lower(head);
  // The first two must open the body, while "<body" may stand anywhere in the head.
  if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 ||
      head.find("<body") != std::string::npos)
    return html_text(body);
  return std::string(body);
}

std::optional<std::string> subscription(std::string_view text) {
  for (auto raw : split_lines(text)) {
    auto rest = subscribe_rest(clean_line(raw));
    if (!rest)
      continue;
    std::string_view address = trim(*rest);
    // An unusable address does not end the search; a later line can still supply one. The scheme
    // must be lower-case, and the limit counts bytes.
    if (address.substr(0, 8) != "https://" || address.size() > kAddressLimit)
      continue;
    bool clean = unicode::valid_utf8(address);
    for (std::size_t pos = 0; pos < address.size() && clean;) {
      char32_t c = unicode::next(address, pos);
      clean = !is_control(c) && !is_white_space(c);
    }
    if (clean)
      return std::string(address);
  }
  return std::nullopt;
}

}  // namespace gareum::user_dictionary

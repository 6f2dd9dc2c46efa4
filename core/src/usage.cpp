// Usage rules: the table reader, the tokenizer, the matcher and the fixes.
#include "usage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "autocorrect.h"
#include "fault.h"
#include "hangul.h"
#include "resources.h"
#include "table_rows.h"
#include "unicode.h"

// Finds Hangul word patterns in a text and proposes or applies replacements, driven by rules from
// a tab-separated table. parse_rules builds the rules, tokenize cuts a text into words with byte
// offsets, Index narrows the rules worth trying at a word, and check_with walks the words from
// left to right, calling match_rule. The resulting findings don't overlap and name their rule by
// its position, so they must stay paired with the table they came from. apply_fixes and fix_at_end
// act only on findings of fix rules with a single suggestion.
GAREUM_EMBEDDED(usage_ko_tsv)

namespace gareum::usage {
namespace {

using autocorrect::all_syllables;
using autocorrect::split;

// parse_row refuses longer patterns, which keeps match_rule inside its fixed arrays of this size.
// The message of that refusal spells the number out.
constexpr std::size_t kMaxSpecs = 6;

// Marks cut off the end of a word before matching. Commas, colons and closing brackets are cut
// too, though they don't end a sentence.
constexpr std::array<char32_t, 14> kTrailing = {U'.', U',', U'!', U'?', U'…',  U'~',  U':',
                                                U';', U')', U']', U'}', U'。', U'！', U'？'};
// Each of these must also be in kTrailing: tokenize stops cutting at the first character outside
// that set and would not get to test it here.
constexpr std::array<char32_t, 8> kSentenceEnders = {U'.', U'!', U'?', U'~', U'…', U'。', U'！', U'？'};

template <std::size_t N>
bool in(const std::array<char32_t, N>& set, char32_t c) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// A text in double quotes with its quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = unicode::next(text, pos);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          static const char digits[] = "0123456789abcdef";
          out += "\\u{";
          if (c >= 0x10)
            out += digits[(c >> 4) & 0xF];
          out += digits[c & 0xF];
          out += "}";
        } else {
          unicode::append(out, c);
        }
    }
  }
  return out + "\"";
}

// Parses one alternative; on failure returns the problem.
std::optional<std::string> parse_alt(std::string_view text, Alt& alt) {
  // The first arrow divides pattern from output; without one, substr takes the whole text as the
  // pattern. A second arrow ends up in the output and is refused there as a non-syllable.
  std::size_t arrow = text.find('>');
  std::string_view match = text.substr(0, arrow);
  bool has_output = arrow != std::string_view::npos;
  std::string literal_problem = "alternative " + quoted(text) + ": the literal must be Hangul syllables";
  if (match.empty())
    return literal_problem;
  std::string_view literal;
  if (match.front() == '*') {
    // A bare star matches any non-empty word and is stored as a suffix with an empty literal,
    // which Index relies on to recognise it. It may not have an output.
    if (match.size() == 1) {
      if (has_output)
        return literal_problem;
      alt.kind = AltKind::suffix;
      return std::nullopt;
    }
    alt.kind = AltKind::suffix;
    literal = match.substr(1);
  } else if (match.back() == '*') {
    alt.kind = AltKind::prefix;
    literal = match.substr(0, match.size() - 1);
  } else {
    alt.kind = AltKind::exact;
    literal = match;
  }
  alt.literal = unicode::to_utf32(literal);
  if (!unicode::valid_utf8(literal) || !all_syllables(alt.literal))
    return literal_problem;
  if (!has_output)
    return std::nullopt;
  // Each piece between slashes is one output. A leading plus makes match_rule drop the gap before
  // the word, and a piece with no text left is accepted and makes it leave the word out.
  for (auto piece : split(text.substr(arrow + 1), "/")) {
    Output output;
    if (!piece.empty() && piece.front() == '+') {
      output.joined = true;
      piece.remove_prefix(1);
    }
    // match_rule fills in one star only, and an exact pattern has no star part to put there.
    auto stars = std::count(piece.begin(), piece.end(), '*');
    if (stars > 1 || (stars == 1 && alt.kind == AltKind::exact))
      return "alternative " + quoted(text) + ": * in the output needs one * in the pattern";
    std::string bare;
    for (char c : piece)
      if (c != '*')
        bare += c;
    auto chars = unicode::to_utf32(bare);
    bool ok = unicode::valid_utf8(bare) &&
              (chars.empty() || (chars.front() != U'_' && chars.back() != U'_')) &&
              bare.find("__") == std::string::npos;
    for (char32_t c : chars)
      ok = ok && (c == U'_' || hangul::is_syllable(c));
    if (!ok)
      return "alternative " + quoted(text) + ": the output must be Hangul syllables and single _ spaces";
    output.text = std::string(piece);
    // The pattern field is cut at spaces, so an output writes its spaces as underscores: 가_나
    // yields "가 나".
    std::replace(output.text.begin(), output.text.end(), '_', ' ');
    alt.outputs.push_back(std::move(output));
  }
  return std::nullopt;
}

// Parses the fields of one rule line; on failure returns the problem without its line prefix.
std::optional<std::string> parse_row(const std::vector<std::string_view>& fields, Rule& rule) {
  // parse_rules has checked that there are 9 or 10 fields, so indexes 0 to 8 are in range. When a
  // problem is returned, `rule` may be half filled and the caller drops it.
  rule.id = std::string(fields[0]);
  rule.group = std::string(fields[1]);
  auto with_id = [&](const std::string& problem) {
    return std::optional<std::string>(rule.id + ": " + problem);
  };
  if (fields[2] == "fix")
    rule.mode = Mode::fix;
  else if (fields[2] == "suggest")
    rule.mode = Mode::suggest;
  else
    return with_id("unknown mode " + quoted(fields[2]));
  auto specs = split(fields[4], " ");
  if (specs.empty() || specs.size() > kMaxSpecs)
    return with_id("1..=6 어절 per pattern");
  // Counts the words of the pattern that have an alternative with several outputs, not the outputs
  // themselves.
  std::size_t multi = 0;
  bool changes = false;
  for (std::size_t k = 0; k < specs.size(); ++k) {
    std::string_view text = specs[k];
    Spec spec;
    if (!text.empty() && text.back() == '$') {
      if (k + 1 != specs.size())
        return with_id("$ only on the last 어절");
      text.remove_suffix(1);
      spec.sentence_end = true;
    }
    bool several = false;
    for (auto piece : split(text, "|")) {
      Alt alt;
      if (auto problem = parse_alt(piece, alt))
        return with_id(*problem);
      several = several || alt.outputs.size() > 1;
      changes = changes || piece.find('>') != std::string_view::npos;
      spec.alts.push_back(std::move(alt));
    }
    if (several)
      ++multi;
    rule.specs.push_back(std::move(spec));
  }
  // match_rule lines outputs up by position and repeats the last one of a shorter list, so two
  // lists of choices would be paired up instead of combined. A fix rule must lead to a single
  // result, so it may have no choices at all.
  if (multi > 1 || (multi == 1 && rule.mode == Mode::fix))
    return with_id("several outputs are for one 어절 of a suggest rule");
  // Without an arrow in any alternative, each match would give back its own text and the rule
  // could never produce a finding.
  if (!changes)
    return with_id("the pattern changes nothing");
  const std::pair<const char*, std::string_view> required[] = {{"label", fields[3]},
                                                               {"message", fields[5]},
                                                               {"basis", fields[6]},
                                                               {"wrong", fields[7]},
                                                               {"right", fields[8]}};
  for (const auto& [name, value] : required)
    if (autocorrect::trim(value).empty())
      return with_id(std::string("empty ") + name);
  rule.label = std::string(fields[3]);
  rule.message = std::string(fields[5]);
  rule.basis = std::string(fields[6]);
  rule.wrong = std::string(fields[7]);
  rule.right = std::string(fields[8]);
  if (fields.size() == 10) {
    for (auto example : split(fields[9], " / ")) {
      auto trimmed = autocorrect::trim(example);
      if (!trimmed.empty())
        rule.keep.emplace_back(trimmed);
    }
  }
  // The first syllables are listed only if no first alternative is a suffix, since a suffix lets a
  // word begin with anything; an empty list therefore stands for no restriction. Exact and prefix
  // literals are never empty, so reading literal[0] below is valid.
  bool filtered = true;
  for (const auto& alt : rule.specs[0].alts)
    filtered = filtered && alt.kind != AltKind::suffix;
  if (filtered) {
    for (const auto& alt : rule.specs[0].alts)
      if (std::find(rule.first_chars.begin(), rule.first_chars.end(), alt.literal[0]) ==
          rule.first_chars.end())
        rule.first_chars.push_back(alt.literal[0]);
  }
  return std::nullopt;
}

// A token with its core decoded once for matching.
struct Word {
  // A view into the buffer in check_with, which must outlive the word.
  std::u32string_view chars;
  bool hangul = false;
};

// The star part of `alt` on `word` when it matches.
std::optional<std::u32string_view> match_alt(const Alt& alt, std::u32string_view word) {
  std::u32string_view literal = alt.literal;
  switch (alt.kind) {
    case AltKind::exact:
      // An exact match has an empty star part, which differs from the empty optional that means no
      // match.
      if (word == literal)
        return std::u32string_view();
      return std::nullopt;
    case AltKind::prefix:
      if (word.size() >= literal.size() && word.substr(0, literal.size()) == literal)
        return word.substr(literal.size());
      return std::nullopt;
    case AltKind::suffix:
      // Strictly longer, unlike the prefix case: *가 needs at least one syllable before 가, while 가*
      // also matches 가 alone.
      if (word.size() > literal.size() && word.substr(word.size() - literal.size()) == literal)
        return word.substr(0, word.size() - literal.size());
      return std::nullopt;
  }
  return std::nullopt;
}

// False for an empty gap and for one with a tab or line break, so a pattern of several words
// doesn't match across lines.
bool only_spaces(std::string_view gap) {
  return !gap.empty() && gap.find_first_not_of(' ') == std::string_view::npos;
}

// One output for one word, with the star already filled in.
struct Piece {
  std::string text;
  bool joined = false;
};

// The first alternative of `spec` that matches `word`, with its star part.
const Alt* match_spec(const Spec& spec, std::u32string_view word, std::u32string_view& star) {
  // Order matters, as the first match wins. An alternative without an output can thus shield a
  // word from a later one: with 가나|가*>다*, 가나 keeps its text and gives no finding, while 가방 becomes
  // 다방.
  for (const auto& alt : spec.alts) {
    if (auto found = match_alt(alt, word)) {
      star = *found;
      return &alt;
    }
  }
  return nullptr;
}

// Tries one rule with its first word at token `p`. All words have to match before any output is
// built; the outputs are then joined into whole suggestions for the matched stretch. The result is
// empty if a word fails or if no suggestion differs from the text.
std::optional<Finding> match_rule(std::string_view text,
                                  const std::vector<Token>& tokens,
                                  const std::vector<Word>& words,
                                  std::size_t p,
                                  const Rule& rule,
                                  std::size_t rule_index) {
  std::size_t n = rule.specs.size();
  if (p + n > tokens.size())
    return std::nullopt;
  // Most rules fail on the first 어절; try it before anything else.
  std::u32string_view first_star;
  const Alt* first = match_spec(rule.specs[0], words[p].chars, first_star);
  // Trailing punctuation on the first word matters only if more words must follow, and the
  // sentence end only if this word is also the last. A leading bracket is allowed, as it lies
  // before the finding.
  if (!first || !words[p].hangul || (n == 1 && rule.specs[0].sentence_end && !tokens[p].sentence_end) ||
      (n > 1 && tokens[p].trailing_punctuation))
    return std::nullopt;
  const Alt* chosen[kMaxSpecs];
  std::u32string_view stars[kMaxSpecs];
  chosen[0] = first;
  stars[0] = first_star;
  for (std::size_t k = 1; k < n; ++k) {
    const Token& token = tokens[p + k];
    const Word& word = words[p + k];
    const Spec& spec = rule.specs[k];
    if (!word.hangul)
      return std::nullopt;
    // A bracket before a later word, or anything but spaces between the words, breaks the phrase.
    if (k > 0 && (token.leading_bracket || !only_spaces(token.gap)))
      return std::nullopt;
    if (k + 1 < n && token.trailing_punctuation)
      return std::nullopt;
    if (spec.sentence_end && !token.sentence_end)
      return std::nullopt;
    chosen[k] = match_spec(spec, word.chars, stars[k]);
    if (!chosen[k])
      return std::nullopt;
  }
  std::vector<std::vector<Piece>> outputs(n);
  for (std::size_t k = 0; k < n; ++k) {
    // A word without outputs stands for itself. This also gives each list at least one entry,
    // without which size() - 1 below would wrap around.
    if (chosen[k]->outputs.empty()) {
      outputs[k].push_back({std::string(tokens[p + k].core), false});
      continue;
    }
    std::string star_text = unicode::from_utf32(stars[k]);
    for (const auto& output : chosen[k]->outputs) {
      Piece piece{output.text, output.joined};
      // With 가*>나*, the word 가방 has the star part 방 and its output becomes 나방.
      if (auto at = piece.text.find('*'); at != std::string::npos)
        piece.text.replace(at, 1, star_text);
      outputs[k].push_back(std::move(piece));
    }
  }
  Finding finding;
  // Both ends come from the stripped words, so brackets before and punctuation after the match
  // stay in place when the finding is applied.
  finding.start = tokens[p].start;
  finding.end = tokens[p + n - 1].end;
  finding.span = std::string(text.substr(finding.start, finding.end - finding.start));
  finding.rule_index = rule_index;
  std::size_t most = 0;
  for (const auto& list : outputs)
    most = std::max(most, list.size());
  // Builds the i-th suggestion from the i-th output of each word, a shorter list repeating its
  // last. The pattern `가 마>나/+다` on "가 마" gives "가 나" first, then "가다", as the plus drops the gap.
  for (std::size_t i = 0; i < most; ++i) {
    std::string suggestion;
    for (std::size_t k = 0; k < n; ++k) {
      const Piece& piece = outputs[k][std::min(i, outputs[k].size() - 1)];
      if (piece.text.empty())
        continue;
      // The gap is copied from the text, so double spaces survive. A word left out takes the gap
      // before it along.
      if (!suggestion.empty() && !piece.joined)
        suggestion += tokens[p + k].gap;
      suggestion += piece.text;
    }
    if (suggestion.empty() || suggestion == finding.span)
      continue;
    if (std::find(finding.suggestions.begin(), finding.suggestions.end(), suggestion) !=
        finding.suggestions.end())
      continue;
    finding.suggestions.push_back(std::move(suggestion));
  }
  if (finding.suggestions.empty())
    return std::nullopt;
  return finding;
}

// The rules worth trying at a word: those whose first 어절 has an exact or prefix alternative
// starting with the word's first character, a suffix alternative ending with its last character,
// or the bare `*`. A rule left out could not match there.
struct Index {
  std::unordered_map<char32_t, std::vector<std::uint32_t>> by_first;
  std::unordered_map<char32_t, std::vector<std::uint32_t>> by_last;
  std::vector<std::uint32_t> any;

  // Only the first word of each pattern is indexed. A rule can stand under several characters,
  // once for each different one among its alternatives.
  explicit Index(const std::vector<Rule>& table) {
    for (std::uint32_t r = 0; r < table.size(); ++r) {
      for (const auto& alt : table[r].specs[0].alts) {
        std::vector<std::uint32_t>* list = &any;
        if (!alt.literal.empty())
          list = alt.kind == AltKind::suffix ? &by_last[alt.literal.back()] : &by_first[alt.literal.front()];
        // Rules are added in ascending order, so a repeat within one list can only be its last
        // entry.
        if (list->empty() || list->back() != r)
          list->push_back(r);
      }
    }
  }

  // The candidates in table order, in `out`.
  void candidates(std::u32string_view word, std::vector<std::uint32_t>& out) const {
    // `word` must not be empty, since its first and last characters are read; check_with skips
    // empty words beforehand.
    out.assign(any.begin(), any.end());
    if (auto found = by_first.find(word.front()); found != by_first.end())
      out.insert(out.end(), found->second.begin(), found->second.end());
    if (auto found = by_last.find(word.back()); found != by_last.end())
      out.insert(out.end(), found->second.begin(), found->second.end());
    // Joining three lists loses the table order, on which check_with relies to let the earliest
    // rule win. Sorting restores it and puts a rule found by both its first and last character
    // side by side for unique().
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
};

// The index holds positions in `rules`, so the two have to be built from the same table and stay
// together.
struct EmbeddedTable {
  std::vector<Rule> rules;
  Index index;
};

// The findings in `text`, which the caller has cut into `tokens`.
std::vector<Finding> check_with(std::string_view text,
                                const std::vector<Token>& tokens,
                                const std::vector<Rule>& table,
                                const Index& index) {
  std::vector<Finding> findings;
  if (tokens.empty() || table.empty())
    return findings;
  // Every core word decoded into one buffer.
  std::u32string buffer;
  buffer.reserve(text.size());
  // One entry more than there are words, so word i runs from starts[i] to starts[i + 1] without a
  // special case for the last.
  std::vector<std::size_t> starts(tokens.size() + 1);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    starts[i] = buffer.size();
    auto core = tokens[i].core;
    for (std::size_t pos = 0; pos < core.size();)
      buffer.push_back(autocorrect::next_char(core, pos));
  }
  starts[tokens.size()] = buffer.size();
  // The views are taken only now that the buffer is complete; had it grown after that, they could
  // point at released storage.
  std::vector<Word> words(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    words[i].chars = std::u32string_view(buffer).substr(starts[i], starts[i + 1] - starts[i]);
    words[i].hangul = all_syllables(words[i].chars);
  }
  std::vector<std::uint32_t> candidates;
  std::size_t p = 0;
  while (p < tokens.size()) {
    // A matching word consists of syllables throughout, so one that starts otherwise can be passed
    // over. The empty check comes first because both chars[0] and the index need a character.
    if (words[p].chars.empty() || !hangul::is_syllable(words[p].chars[0])) {
      ++p;
      continue;
    }
    std::optional<Finding> found;
    index.candidates(words[p].chars, candidates);
    for (auto r : candidates) {
      found = match_rule(text, tokens, words, p, table[r], r);
      if (found)
        break;
    }
    if (!found) {
      ++p;
      continue;
    }
    // Continues after the matched words, so findings come in text order and never share a word.
    // apply_fixes_with depends on both.
    p += table[found->rule_index].specs.size();
    findings.push_back(std::move(*found));
  }
  return findings;
}

// `table` must be the one the finding was made with, since the rule is looked up by position.
bool single_fix(const Finding& finding, const std::vector<Rule>& table) {
  return table[finding.rule_index].mode == Mode::fix && finding.suggestions.size() == 1;
}

std::shared_ptr<const EmbeddedTable> build_table() {
  auto parsed = parse_rules(embedded_usage_ko_tsv());
  if (parsed.error)
    throw EngineFault("data/usage-ko.tsv is valid: " + *parsed.error);
  // Built before the rules are moved out of `parsed`. It stores positions rather than pointers, so
  // the move doesn't invalidate it.
  Index index(parsed.rules);
  return std::make_shared<const EmbeddedTable>(EmbeddedTable{std::move(parsed.rules), std::move(index)});
}

resources::Lazy<EmbeddedTable> embedded_table;

const EmbeddedTable& embedded() {
  return *embedded_table.get(build_table);
}

}  // namespace

// All or nothing: the first problem clears the rules read so far and leaves only the error, which
// carries the line number added by rows::read.
RulesParse parse_rules(std::string_view text) {
  RulesParse result;
  std::optional<std::string> error =
      rows::read(text, [&](const std::vector<std::string_view>& fields) -> std::optional<std::string> {
        if (fields.size() != 9 && fields.size() != 10)
          return "expected id, group, mode, label, pattern, message, basis, wrong, right[, keep]";
        Rule rule;
        if (auto problem = parse_row(fields, rule))
          return problem;
        // Compares with the rules accepted so far, so the later of two equal ids is the one
        // reported.
        for (const auto& earlier : result.rules)
          if (earlier.id == rule.id)
            return "duplicate id " + rule.id;
        result.rules.push_back(std::move(rule));
        return std::nullopt;
      });
  if (error) {
    result.rules.clear();
    result.error = std::move(*error);
  }
  return result;
}

const std::vector<Rule>& rules() {
  return embedded().rules;
}

std::size_t count(Mode mode) {
  const auto& table = rules();
  return static_cast<std::size_t>(
      std::count_if(table.begin(), table.end(), [&](const Rule& rule) { return rule.mode == mode; }));
}

// Looks in the embedded table, so this fits only findings from the check without a table argument.
// For a finding made with another table, the position could name a different rule or throw as out
// of range.
const Rule& Finding::rule() const {
  return rules().at(rule_index);
}

// Cuts the text at white space and strips opening brackets and trailing marks from each piece. The
// core and gap are views into `text`, which must outlive the tokens. A piece made up of marks
// alone still becomes a token, with an empty core.
std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  // Sets `next` to the position after the character whether it is white or not, and the loops
  // below then move there.
  auto white_at = [&](std::size_t pos, std::size_t& next) {
    next = pos;
    return autocorrect::is_white_space(autocorrect::next_char(text, next));
  };
  std::size_t pos = 0;
  std::size_t next = 0;
  while (pos < text.size() && white_at(pos, next))
    pos = next;
  std::size_t gap_start = pos;
  while (pos < text.size()) {
    Token token;
    if (!tokens.empty())
      token.gap = text.substr(gap_start, pos - gap_start);
    std::size_t piece_start = pos;
    while (pos < text.size() && !white_at(pos, next))
      pos = next;
    std::size_t piece_end = pos;
    gap_start = pos;
    // The white space after the piece is passed already here, because a line break in it decides
    // whether the sentence ends. It becomes the gap of the next token.
    while (pos < text.size() && white_at(pos, next))
      pos = next;
    std::string_view after = text.substr(gap_start, pos - gap_start);

    std::size_t start = piece_start;
    while (start < piece_end && (text[start] == '(' || text[start] == '[' || text[start] == '{'))
      ++start;
    token.leading_bracket = start > piece_start;
    std::size_t end = piece_end;
    bool ends_sentence = false;
    // Strips marks one at a time from the end: "(가다.)" loses the bracket, then the full stop,
    // leaving 가다. A sentence ender anywhere in the stripped run counts, even behind a closing
    // bracket.
    while (end > start) {
      std::size_t lead = end - 1;
      // Steps back over UTF-8 continuation bytes to the start of the character.
      while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
      std::size_t after_char = lead;
      char32_t c = autocorrect::next_char(text, after_char);
      // If decoding doesn't stop exactly at `end`, the bytes are no whole character and are left
      // in the core.
      if (after_char != end || !in(kTrailing, c))
        break;
      ends_sentence = ends_sentence || in(kSentenceEnders, c);
      end = lead;
    }
    token.trailing_punctuation = end < piece_end;
    // Stripped marks decide alone: "가," at the end of the text doesn't end a sentence. Without
    // any, a line break after the word or the end of the text does.
    token.sentence_end = token.trailing_punctuation
                             ? ends_sentence
                             : after.find_first_of("\r\n") != std::string_view::npos || pos >= text.size();
    token.start = start;
    token.end = end;
    token.core = text.substr(start, end - start);
    tokens.push_back(token);
  }
  return tokens;
}

// Indexes the table anew on each call, unlike the overload below, which uses the stored index.
std::vector<Finding> check(std::string_view text, const std::vector<Rule>& table) {
  return check_with(text, tokenize(text), table, Index(table));
}

std::vector<Finding> check(std::string_view text) {
  const auto& table = embedded();
  return check_with(text, tokenize(text), table.rules, table.index);
}

namespace {

// Every word a rule matches is Hangul syllables and nothing else.
bool syllable_word(std::string_view core) {
  // Needed because the loop below would accept an empty core, such as that of a last piece made up
  // of marks alone.
  if (core.empty())
    return false;
  for (std::size_t pos = 0; pos < core.size();)
    if (!hangul::is_syllable(autocorrect::next_char(core, pos)))
      return false;
  return true;
}

// Returns the fix that ends on the last word of the text, if there is one. `run_check` must match
// against the same `table`, as single_fix looks rules up by position. The extension is only
// appended, so offsets found in the longer string hold for `text` too.
template <class Check>
std::optional<Finding> fix_at_end_with(std::string_view text,
                                       bool open,
                                       const std::vector<Rule>& table,
                                       Check&& run_check) {
  // An open sentence goes on past the text: a following word stops the end from closing it.
  std::string extended;
  // With the extra piece, the last real word no longer counts as a sentence end just for being
  // last, so a pattern ending in $ needs a sentence mark there.
  if (open)
    extended = std::string(text) + " \xEF\xBF\xBC";
  std::string_view checked = open ? std::string_view(extended) : text;
  auto tokens = tokenize(checked);
  // The text's own tokens come first, unchanged where they start and end; the extension adds one.
  std::size_t own = open && !tokens.empty() ? tokens.size() - 1 : tokens.size();
  if (own == 0)
    return std::nullopt;
  const Token& last = tokens[own - 1];
  // Marks may follow the last word, but white space may not: "가다." goes on, "가다 " returns nothing.
  std::string_view rest = text.substr(last.end);
  for (std::size_t pos = 0; pos < rest.size();)
    if (autocorrect::is_white_space(unicode::next(rest, pos)))
      return std::nullopt;
  // A finding at the end ends with the last word, so a last word of anything else leaves none to find.
  if (!syllable_word(last.core))
    return std::nullopt;
  // The whole text is matched from its start, because an earlier match can use up words with which
  // a later one would begin. This way the result agrees with a full check.
  for (auto& finding : run_check(checked, tokens)) {
    if (single_fix(finding, table) && finding.end == last.end && finding.start <= last.start)
      return finding;
  }
  return std::nullopt;
}

std::string apply_fixes_with(std::string_view text,
                             const std::vector<Rule>& table,
                             const std::vector<Finding>& findings) {
  std::string out(text);
  // Goes from back to front, so a replacement of another length doesn't shift the offsets still to
  // be used. Findings of suggest rules are left alone.
  for (auto it = findings.rbegin(); it != findings.rend(); ++it)
    if (single_fix(*it, table))
      out.replace(it->start, it->end - it->start, it->suggestions[0]);
  return out;
}

}  // namespace

std::optional<Finding> fix_at_end(std::string_view text, bool open, const std::vector<Rule>& table) {
  Index index(table);
  return fix_at_end_with(text, open, table, [&](std::string_view t, const std::vector<Token>& tokens) {
    return check_with(t, tokens, table, index);
  });
}

std::optional<Finding> fix_at_end(std::string_view text, bool open) {
  const auto& table = embedded();
  return fix_at_end_with(text, open, table.rules, [&](std::string_view t, const std::vector<Token>& tokens) {
    return check_with(t, tokens, table.rules, table.index);
  });
}

// A single pass: text produced by a fix isn't matched again.
std::string apply_fixes(std::string_view text, const std::vector<Rule>& table) {
  return apply_fixes_with(text, table, check(text, table));
}

std::string apply_fixes(std::string_view text) {
  // rules() and this check both use the embedded table, so the positions in the findings fit.
  return apply_fixes_with(text, rules(), check(text));
}

}  // namespace gareum::usage

// Checker: turns one request into one report with the pinned lexicon and the built-in rules.
#include "checker.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "digest.h"
#include "text.h"
#include "unicode.h"
#include "usage_step.h"

#ifndef GAREUM_HUNSPELL_VERSION
// Checks the Korean words of one request and reports unknown or misspelt ones with suggestions.
// The text is cut at whitespace into segments, then at punctuation into words; each word is
// composed, tested against the skip rules and looked up in the built-in rules before the lexicon.
// Whatever is not checked is listed as skipped with a reason, and a limit that cuts the work short
// also marks the report as limited. The usage rules run last, over the whole text. A build may set
// this version itself, but it must be a string literal, as it is pasted into the engine name.
#define GAREUM_HUNSPELL_VERSION "1.7.1"
#endif

namespace gareum_proofread {

const std::string_view kEngine = "hunspell-" GAREUM_HUNSPELL_VERSION "/gareum-native-1";

namespace {

// The views point at string literals, so a rule and pointers to it stay valid for the whole run.
struct BuiltInRule {
  std::string_view id;
  std::string_view word;
  std::string_view suggestion;
  std::string_view source;
  std::string_view message;  // the reason, as the usage rules give theirs
};

constexpr std::string_view kSpacingPage = "https://korean.go.kr/kornorms/m/m_regltn.do";
constexpr std::string_view kDoeDwaePage =
    "https://korean.go.kr/front/mcfaq/mcfaqView.do?mcfaq_seq=6761&mn_id=62";
constexpr std::string_view kDependentSu = "‘수’는 의존 명사이므로 앞말과 띄어 씁니다(한글 맞춤법 제42항).";
constexpr std::string_view kDoeDwae =
    "‘되어요’가 줄면 ‘돼요’로 적습니다. ‘되-’ 뒤에는 ‘-요’가 바로 붙지 않습니다(한글 맞춤법 제35항 붙임 2).";

// A rule matches a complete word only, so a longer word that contains one of these is not caught.
constexpr BuiltInRule kBuiltInRules[] = {
    {"ko-dependent-su", "할수있어요", "할 수 있어요", kSpacingPage, kDependentSu},
    {"ko-dependent-su", "할수없어요", "할 수 없어요", kSpacingPage, kDependentSu},
    {"ko-dependent-su", "할수있다", "할 수 있다", kSpacingPage, kDependentSu},
    {"ko-dependent-su", "할수없다", "할 수 없다", kSpacingPage, kDependentSu},
    {"ko-doe-yo", "되요", "돼요", kDoeDwaePage, kDoeDwae},
};

const BuiltInRule* find_rule(std::string_view word) {
  for (const BuiltInRule& rule : kBuiltInRules)
    if (rule.word == word)
      return &rule;
  return nullptr;
}

// What one distinct word came to, kept for the rest of the request.
struct Outcome {
  // With no rule and accepted still false, the word is reported as unknown, even when there are no
  // candidates.
  bool accepted = false;
  const BuiltInRule* rule = nullptr;
  std::vector<std::string> candidates;
  bool withheld = false;  // the suggestion budget was spent before this word
};

bool only_syllables(std::string_view word) {
  for (std::size_t pos = 0; pos < word.size();)
    if (!text::hangul_syllable(gareum::unicode::next(word, pos)))
      return false;
  return true;
}

bool usable_candidate(std::string_view candidate) {
  for (std::size_t pos = 0; pos < candidate.size();) {
    char32_t c = gareum::unicode::next(candidate, pos);
    // A space is allowed because a suggestion may split the word, as in 할 수 있어요.
    if (c != U' ' && !text::hangul_syllable(c))
      return false;
  }
  return true;
}

std::vector<std::string> filter_candidates(const std::vector<std::string>& candidates,
                                           const std::string& word) {
  std::vector<std::string> accepted;
  for (const std::string& candidate : candidates) {
    // Composing comes first so that the comparisons with the word and with earlier candidates see
    // one spelling. The order of the input is kept, so the first usable candidates are the ones
    // that remain.
    std::string normal = text::nfc(candidate);
    if (normal.empty() || normal.size() > kSuggestionBytes || normal == word || !usable_candidate(normal))
      continue;
    bool repeated = false;
    for (const std::string& earlier : accepted)
      repeated = repeated || earlier == normal;
    if (repeated)
      continue;
    accepted.push_back(std::move(normal));
    if (accepted.size() == kSuggestions)
      break;
  }
  return accepted;
}

// The state of one check call.
class Pass {
 public:
  Pass(Lexicon& lexicon,
       bool rules,
       const ProofreadingRequest& request,
       std::optional<Checker::Clock::time_point> deadline,
       ProofreadingReport& report)
      : lexicon_(lexicon), rules_(rules), text_(request.text), deadline_(deadline), report_(report) {
    // Protected words are composed as the checked words are, or the same word in another encoding
    // would not match.
    for (const std::string& word : request.protected_words)
      protected_.insert(text::nfc(word));
    // The ranges come from the whole text because a code span may run across several segments.
    code_ = backtick_ranges(text_);
  }

  void run() {
    std::size_t pos = 0;
    while (pos < text_.size()) {
      std::size_t start = pos;
      char32_t c = gareum::unicode::next(text_, pos);
      if (text::whitespace(c))
        continue;
      bool korean = text::korean(c);
      while (pos < text_.size()) {
        // Decodes ahead without moving pos, so that the segment ends before the whitespace. In "가
        // 나" the segments are bytes 0 to 3 and 4 to 7.
        std::size_t after = pos;
        char32_t d = gareum::unicode::next(text_, after);
        if (text::whitespace(d))
          break;
        korean = korean && text::korean(d);
        pos = after;
      }
      if (!segment(start, pos, korean))
        break;
    }
    // The usage rules run even when a limit ended the word scan early.
    if (rules_)
      add_usage(text_, code_, protected_, report_);
  }

 private:
  void skip(std::size_t start, std::size_t end, const char* reason) {
    report_.skipped.push_back({{start, end}, reason});
  }

  bool in_code(std::size_t start, std::size_t end) const {
    // The ranges exclude their end. With code at 5 to 10, a segment at 2 to 5 is free, but one at
    // 9 to 12 overlaps and is skipped whole.
    for (const Range& span : code_)
      if (start < span.end && span.start < end)
        return true;
    return false;
  }

  // Returns false when a limit ended the scan.
  bool segment(std::size_t start, std::size_t end, bool korean) {
    if (work_ >= kWorkUnits) {
      // The skipped range reaches the end of the text, so the report shows how far the check came.
      skip(start, text_.size(), "segment_limit");
      report_.limited = true;
      return false;
    }
    if (in_code(start, end)) {
      skip(start, end, "code");
      // Skipped segments cost work too, so a long text without Korean is bounded as well.
      ++work_;
      return true;
    }
    if (!korean) {
      skip(start, end, "mixed_or_non_korean");
      ++work_;
      return true;
    }
    std::size_t pos = start;
    std::size_t word_start = start;
    while (pos < end) {
      std::size_t at = pos;
      if (!punctuation(gareum::unicode::next(text_, pos)))
        continue;
      // Two marks in a row leave nothing between them, and an empty word must not be looked up.
      // For "가,나" the calls are 0 to 3 here and 4 to 7 after the loop.
      if (at > word_start && !word(word_start, at))
        return false;
      word_start = pos;
    }
    return end == word_start || word(word_start, end);
  }

  bool word(std::size_t start, std::size_t end) {
    // The limits are tested before the word is counted, so the skipped range begins with this
    // word.
    if (work_ >= kWorkUnits || report_.checked_words >= kCheckedWords ||
        report_.diagnostics.size() >= kWordDiagnostics) {
      skip(start, text_.size(), "work_limit");
      report_.limited = true;
      return false;
    }
    ++work_;
    std::string_view original = text_.substr(start, end - start);
    std::string normal = text::nfc(original);
    if (!protected_.empty() && protected_.count(normal) != 0) {
      skip(start, end, "protected_word");
      return true;
    }
    // Composing cannot join lone letters such as ㅎㅎ, so they can remain after it.
    if (!only_syllables(normal)) {
      skip(start, end, "uncomposed_hangul");
      return true;
    }
    // A character takes at least one byte, so a word with fewer bytes than the limit cannot be too
    // long and need not be counted.
    if (normal.size() > kWordCharacters - 1 && text::characters(normal) > kWordCharacters) {
      skip(start, end, "word_length_limit");
      report_.limited = true;
      // Only this word is passed over; the scan goes on, unlike after the work limit.
      return true;
    }
    ++report_.checked_words;
    const Outcome& outcome = look_up(normal);
    if (outcome.accepted)
      return true;
    ProofreadingReport::Diagnostic found;
    found.kind = outcome.rule != nullptr ? "rule_suggestion" : "unknown_word";
    if (outcome.rule != nullptr) {
      found.rule_id = std::string(outcome.rule->id);
      found.source = std::string(outcome.rule->source);
      found.message = std::string(outcome.rule->message);
    }
    found.utf8 = {start, end};
    // The same place is given in both units, since 가 is three bytes in UTF-8 but one unit in
    // UTF-16.
    found.utf16 = {text::utf16_offset(text_, start), text::utf16_offset(text_, end)};
    found.original = std::string(original);
    found.suggestions = filter_candidates(outcome.candidates, normal);
    // Moves the word out, so it must come after the filter that compares against it.
    found.normalized = std::move(normal);
    report_.diagnostics.push_back(std::move(found));
    // The word is still reported as unknown; only its suggestions are missing.
    if (outcome.withheld) {
      skip(start, end, "suggestion_limit");
      report_.limited = true;
    }
    return true;
  }

  const Outcome& look_up(const std::string& normal) {
    auto cached = cache_.find(normal);
    if (cached != cache_.end())
      return cached->second;
    Outcome outcome;
    // Rules come before the lexicon, so a listed misspelling is reported even if the lexicon
    // contains it. The deadline is tested just before suggestions are asked for, so it neither
    // stops a search already running nor affects rules and known words.
    outcome.rule = rules_ ? find_rule(normal) : nullptr;
    if (outcome.rule != nullptr)
      outcome.candidates.emplace_back(outcome.rule->suggestion);
    else if (lexicon_.contains(normal))
      outcome.accepted = true;
    else if (deadline_ && Checker::Clock::now() >= *deadline_)
      outcome.withheld = true;
    else
      outcome.candidates = lexicon_.suggest(normal);
    // The result is kept, so a repeated word gets the same answer, including withheld suggestions.
    // The reference stays valid as the map grows, because an unordered_map does not move its
    // elements.
    return cache_.emplace(normal, std::move(outcome)).first->second;
  }

  Lexicon& lexicon_;
  bool rules_;
  // A view into the request, which must therefore outlive the pass.
  std::string_view text_;
  std::optional<Checker::Clock::time_point> deadline_;
  ProofreadingReport& report_;
  std::unordered_set<std::string> protected_;
  std::vector<Range> code_;
  std::unordered_map<std::string, Outcome> cache_;
  std::size_t work_ = 0;
};

}  // namespace

// A run of backticks is closed only by a run of equal length; other runs inside are content. In
// "``a`b``" the single tick at 3 is passed over, and the range is 0 to 7 with the ticks included.
std::vector<Range> backtick_ranges(std::string_view text) {
  std::vector<Range> spans;
  bool open = false;
  std::size_t open_start = 0;
  std::size_t open_length = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '`') {
      ++pos;
      continue;
    }
    std::size_t start = pos;
    while (pos < text.size() && text[pos] == '`')
      ++pos;
    std::size_t length = pos - start;
    if (!open) {
      open = true;
      open_start = start;
      open_length = length;
    } else if (length == open_length) {
      spans.push_back({open_start, pos});
      open = false;
    }
  }
  // An unclosed run takes the rest of the text as code.
  if (open)
    spans.push_back({open_start, text.size()});
  return spans;
}

Result<ProofreadingReport> Checker::check(const ProofreadingRequest& request,
                                          std::optional<Clock::time_point> suggestion_deadline) {
  Status valid = validate(request);
  if (!valid)
    return Error{valid.code()};
  ProofreadingReport report;
  report.request_id = request.request_id;
  report.document_id = request.document_id;
  report.revision = request.revision;
  // The digest is of the text as received, not the composed form, and the reported offsets refer
  // to that same text.
  report.snapshot_sha256 = gareum::digest::sha256_hex(request.text);
  report.engine = std::string(kEngine);
  report.dictionary = lexicon_->dictionary();
  // The pass fills the report through a reference, so it must finish before the report is
  // returned. Without a deadline, suggestions are not withheld.
  Pass(*lexicon_, rules_, request, suggestion_deadline, report).run();
  return report;
}

}  // namespace gareum_proofread

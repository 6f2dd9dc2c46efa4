// The label and seal files, the supply, the test set, its fingerprints and the scoring of a label.
#include "eval.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "fsx.h"
#include "record.h"
#include "state.h"
#include "text.h"
#include "unicode.h"

namespace gareum_learn::eval {

using record::Node;
using record::read;

namespace {

template <std::size_t N>
using Names = std::array<std::string_view, N>;

constexpr Names<2> kLabelsFields = {"cases", "labels"};
constexpr Names<5> kCaseFields = {"id", "keys", "context", "session", "day"};
constexpr Names<8> kLabelFields = {"id",      "keys", "context", "expected",
                                   "session", "day",  "created", "recheck"};
constexpr Names<11> kSealFields = {
    "id",     "created",          "label_ids",           "memory",   "candidate", "baseline",
    "result", "overlap_excluded", "duplicates_excluded", "promoted", "evidence"};
constexpr Names<10> kJudgementFields = {"test_items",
                                        "baseline_correct",
                                        "candidate_correct",
                                        "improvements",
                                        "regressions",
                                        "sealed_guard",
                                        "guard_regressions",
                                        "ko",
                                        "en",
                                        "keep"};

constexpr std::size_t kMaxContext = 64;
constexpr std::uint64_t kMinLabels = 200;
constexpr std::uint64_t kMinSessions = 10;
constexpr std::uint64_t kMinDays = 7;
constexpr std::uint64_t kMinPerLanguage = 50;

// The counters of a judgement in their written order.
template <class J>
auto counters(J& j) -> std::array<decltype(&j.ko), 10> {
  return {&j.test_items,
          &j.baseline_correct,
          &j.candidate_correct,
          &j.improvements,
          &j.regressions,
          &j.sealed_guard,
          &j.guard_regressions,
          &j.ko,
          &j.en,
          &j.keep};
}

}  // namespace

// The record readers stand outside the anonymous namespace so that the generic readers find them.
bool read(const Node& node, Case& out) {
  auto f = record::fields_or_values(node, kCaseFields);
  return f && read((*f)[0], out.id) && read((*f)[1], out.keys) && read((*f)[2], out.context) &&
         read((*f)[3], out.session) && read((*f)[4], out.day);
}

bool read(const Node& node, Label& out) {
  auto f = record::fields_or_values(node, kLabelFields);
  return f && read((*f)[0], out.id) && read((*f)[1], out.keys) && read((*f)[2], out.context) &&
         read((*f)[3], out.expected) && read((*f)[4], out.session) && read((*f)[5], out.day) &&
         read((*f)[6], out.created) && read((*f)[7], out.recheck);
}

bool read(const Node& node, Judgement& out) {
  auto f = record::fields_or_values(node, kJudgementFields);
  if (!f)
    return false;
  auto targets = counters(out);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!read((*f)[i], *targets[i]))
      return false;
  }
  return true;
}

bool read(const Node& node, Seal& out) {
  auto f = record::fields_or_values(node, kSealFields);
  return f && read((*f)[0], out.id) && read((*f)[1], out.created) && read((*f)[2], out.label_ids) &&
         read((*f)[3], out.memory) && read((*f)[4], out.candidate) && read((*f)[5], out.baseline) &&
         read((*f)[6], out.result) && read((*f)[7], out.overlap_excluded) &&
         read((*f)[8], out.duplicates_excluded) && read((*f)[9], out.promoted) &&
         read((*f)[10], out.evidence);
}

namespace {

using record::append_integer_member;
using record::append_text_member;

void append(std::string& out, const Case& c) {
  append_text_member(out, "id", c.id, true);
  append_text_member(out, "keys", c.keys);
  append_text_member(out, "context", c.context);
  append_text_member(out, "session", c.session);
  append_integer_member(out, "day", c.day);
}

void append(std::string& out, const Label& label) {
  append_text_member(out, "id", label.id, true);
  append_text_member(out, "keys", label.keys);
  append_text_member(out, "context", label.context);
  append_text_member(out, "expected", label.expected);
  append_text_member(out, "session", label.session);
  append_integer_member(out, "day", label.day);
  append_integer_member(out, "created", label.created);
  append_text_member(out, "recheck", label.recheck);
}

void append(std::string& out, const Seal& seal) {
  append_integer_member(out, "id", seal.id, true);
  append_integer_member(out, "created", seal.created);
  record::append_key(out, "label_ids");
  record::append_strings(out, seal.label_ids);
  append_text_member(out, "memory", seal.memory);
  append_text_member(out, "candidate", seal.candidate);
  append_text_member(out, "baseline", seal.baseline);
  record::append_key(out, "result");
  out.push_back('{');
  auto values = counters(seal.result);
  for (std::size_t i = 0; i < values.size(); ++i)
    append_integer_member(out, kJudgementFields[i], *values[i], i == 0);
  out.push_back('}');
  append_integer_member(out, "overlap_excluded", seal.overlap_excluded);
  append_integer_member(out, "duplicates_excluded", seal.duplicates_excluded);
  record::append_key(out, "promoted");
  record::append_bool(out, seal.promoted);
  append_text_member(out, "evidence", seal.evidence);
}

template <class Record>
void append_list(std::string& out, const std::vector<Record>& records) {
  out.push_back('[');
  for (std::size_t i = 0; i < records.size(); ++i) {
    out += i > 0 ? ",{" : "{";
    append(out, records[i]);
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace

bool valid_context(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = gareum::unicode::next(text, pos);
    if (++count > kMaxContext || c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return false;
  }
  return true;
}

Result<Labels> parse_labels(std::string_view bytes) {
  std::optional<Node> node = record::parse(bytes);
  if (!node)
    return codes::state_corrupt;
  auto f = record::fields(*node, kLabelsFields);
  Labels labels;
  if (!f || !read((*f)[0], labels.cases) || !read((*f)[1], labels.labels))
    return codes::state_corrupt;
  return labels;
}

std::string serialize(const Labels& labels) {
  std::string out = "{";
  record::append_key(out, "cases", true);
  append_list(out, labels.cases);
  record::append_key(out, "labels");
  append_list(out, labels.labels);
  out.push_back('}');
  return out;
}

Result<std::vector<Seal>> parse_seals(std::string_view bytes) {
  std::optional<Node> node = record::parse(bytes);
  std::vector<Seal> seals;
  if (!node || !read(*node, seals))
    return codes::state_corrupt;
  return seals;
}

std::string serialize(const std::vector<Seal>& seals) {
  std::string out;
  append_list(out, seals);
  return out;
}

Result<Labels> Area::labels() const {
  return fsx::read_parsed(folder_ / "labels.json", Labels(), parse_labels);
}

Status Area::save_labels(const Labels& labels) const {
  return fsx::write_atomic(folder_ / "labels.json", serialize(labels), 0600);
}

Result<std::vector<Seal>> Area::seals() const {
  return fsx::read_parsed(folder_ / "seals.json", std::vector<Seal>(), parse_seals);
}

Status Area::save_seals(const std::vector<Seal>& seals) const {
  return fsx::write_atomic(folder_ / "seals.json", serialize(seals), 0600);
}

Expired expire(Labels& labels, std::int64_t cutoff) {
  Expired expired;
  expired.cases = std::erase_if(labels.cases, [&](const Case& queued) { return queued.day < cutoff; });
  std::erase_if(labels.labels, [&](const Label& label) {
    if (label.day >= cutoff)
      return false;
    expired.label_ids.push_back(label.id);
    return true;
  });
  return expired;
}

bool recheck_due(const Label& label, std::int64_t now) {
  // In 128 bits, so that a label created near the end of time never wraps into being due.
  return label.recheck == "pending" &&
         static_cast<record::Int128>(now) >= static_cast<record::Int128>(label.created) + kRecheckDelay;
}

std::vector<const Label*> eligible(const std::vector<Label>& labels) {
  std::vector<const Label*> out;
  for (const Label& label : labels) {
    if (label.expected != "unknown" && (label.recheck == "none" || label.recheck == "confirmed"))
      out.push_back(&label);
  }
  return out;
}

Counts counts(std::span<const Label* const> labels) {
  Counts tally;
  std::set<std::string_view> sessions;
  std::set<std::int64_t> days;
  for (const Label* label : labels) {
    ++tally.count;
    sessions.insert(label->session);
    days.insert(label->day);
    tally.ko += label->expected == "ko";
    tally.en += label->expected == "en";
    tally.keep += label->expected == "keep";
  }
  tally.sessions = sessions.size();
  tally.days = days.size();
  return tally;
}

bool meets_minimums(const Counts& c) {
  return c.count >= kMinLabels && c.sessions >= kMinSessions && c.days >= kMinDays &&
         c.ko >= kMinPerLanguage && c.en >= kMinPerLanguage;
}

Supply supply(const Labels& labels, std::int64_t now) {
  Supply out;
  out.eligible = counts(eligible(labels.labels));
  out.g_total = labels.labels.size();
  for (const Label& label : labels.labels) {
    out.unknown += label.expected == "unknown";
    out.recheck_pending += label.recheck == "pending";
    out.recheck_due += recheck_due(label, now);
    out.mismatched += label.recheck == "mismatch";
  }
  out.pending_cases = labels.cases.size();
  out.minimums_met = meets_minimums(out.eligible);
  return out;
}

nlohmann::json to_json(const Supply& s) {
  return {{"days", s.eligible.days},
          {"eligible", s.eligible.count},
          {"en", s.eligible.en},
          {"g_total", s.g_total},
          {"keep", s.eligible.keep},
          {"ko", s.eligible.ko},
          {"minimums_met", s.minimums_met},
          {"mismatched", s.mismatched},
          {"pending_cases", s.pending_cases},
          {"recheck_due", s.recheck_due},
          {"recheck_pending", s.recheck_pending},
          {"sessions", s.eligible.sessions},
          {"unknown", s.unknown}};
}

std::vector<std::string> TestSet::ids() const {
  std::vector<std::string> out;
  out.reserve(labels.size());
  for (const Label* label : labels)
    out.push_back(label->id);
  return out;
}

TestSet test_set(const Labels& labels,
                 const std::set<std::string>& protected_keys,
                 const std::vector<std::string>& registered) {
  std::set<std::string> excluded = split::excluded_keys(protected_keys, registered);
  TestSet set;
  std::set<std::tuple<std::string, std::string_view, std::string_view>> seen;
  for (const Label* label : eligible(labels.labels)) {
    std::string keys = text::lower(label->keys);
    if (excluded.contains(fsx::sha(keys))) {
      ++set.overlap_excluded;
    } else if (!seen.emplace(std::move(keys), label->context, label->session).second) {
      ++set.duplicates_excluded;
    } else {
      set.labels.push_back(label);
    }
  }
  return set;
}

namespace {

// The digest of the lines in byte order, one line feed between them.
std::string sorted_digest(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      joined.push_back('\n');
    joined += lines[i];
  }
  return fsx::sha(joined);
}

}  // namespace

std::string candidate_fingerprint(const std::vector<asset::Entry>& entries, bool reverify) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const asset::Entry& entry : entries)
    lines.push_back(entry.kind + "\t" + entry.word);
  return sorted_digest(std::move(lines)) + (reverify ? ":full" : "");
}

std::string label_fingerprint(const TestSet& set) {
  return sorted_digest(set.ids());
}

void score(Judgement& judgement, const Label& label, const Reading& baseline, const Reading& candidate) {
  bool baseline_right = true;
  bool candidate_right = false;
  if (label.expected == "ko") {
    baseline_right = baseline.korean;
    candidate_right = candidate.korean;
    ++judgement.ko;
  } else if (label.expected == "en") {
    baseline_right = !baseline.korean && baseline.text == label.keys;
    candidate_right = !candidate.korean && candidate.text == label.keys;
    ++judgement.en;
  } else {
    candidate_right = candidate.text == baseline.text;
    ++judgement.keep;
  }
  judgement.baseline_correct += baseline_right;
  judgement.candidate_correct += candidate_right;
  judgement.improvements += !baseline_right && candidate_right;
  judgement.regressions += baseline_right && !candidate_right;
}

}  // namespace gareum_learn::eval

// Reading and writing "state.json" and the observation files.
#include "state.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "fsx.h"
#include "json.h"
#include "text.h"

namespace gareum_learn::state {
namespace {

using record::Node;
using record::read;

// The size in Names<N> must match the list: a name too many does not compile, but one too few
// leaves an empty name at the end without a word. The position of a name is also the index that
// its reader uses, so a name moved or inserted here shifts the numbers in that reader too.
template <std::size_t N>
using Names = std::array<std::string_view, N>;

// Same order as the f[0] to f[18] of parse_state; serialize writes the members in this order as
// well.
constexpr Names<19> kStateFields = {
    "schema",       "paused",     "sources",     "forgotten",      "deletion_generation",
    "last_success", "incomplete", "promotion",   "active_version", "good_versions",
    "next_version", "next_seal",  "next_label",  "next_case",      "answered",
    "rejected",     "registered", "last_judged", "block_pending"};
constexpr Names<4> kSourceFields = {"id", "path", "kind", "added_at"};
constexpr Names<2> kLastSuccessFields = {"daily", "weekly"};
constexpr Names<3> kIncompleteFields = {"count", "reason", "at"};
constexpr Names<2> kJudgedFields = {"candidate", "labels"};
constexpr Names<13> kCandidateFields = {"id",       "kind",      "word",   "keys",      "status",
                                        "examples", "documents", "days",   "conflicts", "support",
                                        "dev",      "stale",     "updated"};
constexpr Names<4> kDevFields = {"improvements", "regressions", "guard_regressions", "ok"};
// DocReader finds a member by its position here, and its kWords has to stay the index of "words".
// The nine names before it are the scalar members, stored in values_ under the same index.
constexpr Names<10> kDocFields = {"id",          "size",    "mtime_ns", "inode",   "time",
                                  "observed_at", "content", "skipped",  "expired", "words"};

}  // namespace

// The record readers stand outside the anonymous namespace so that the generic readers find them.
bool read(const Node& node, Source& out) {
  // The found nodes stand in the order of kSourceFields, whatever the order in the file. The chain
  // stops at the first member that fails and leaves `out` partly filled, so a caller must drop the
  // record when this returns false.
  auto found = record::fields(node, kSourceFields);
  return found && read((*found)[0], out.id) && read((*found)[1], out.path) && read((*found)[2], out.kind) &&
         read((*found)[3], out.added_at);
}

bool read(const Node& node, LastSuccess& out) {
  auto found = record::fields(node, kLastSuccessFields);
  return found && read((*found)[0], out.daily) && read((*found)[1], out.weekly);
}

bool read(const Node& node, Incomplete& out) {
  auto found = record::fields(node, kIncompleteFields);
  return found && read((*found)[0], out.count) && read((*found)[1], out.reason) && read((*found)[2], out.at);
}

bool read(const Node& node, Judged& out) {
  auto found = record::fields(node, kJudgedFields);
  return found && read((*found)[0], out.candidate) && read((*found)[1], out.labels);
}

// A map of names to counts; a repeated name keeps its last count.
bool read_counts(const Node& node, std::map<std::string, std::uint32_t>& out) {
  if (node.kind != Node::Kind::object)
    return false;
  // names[i] belongs to items[i]. The entry is created before its count is read, so after a
  // failure `out` may hold a word whose count was never read.
  for (std::size_t i = 0; i < node.names.size(); ++i) {
    if (!read(node.items[i], out[node.names[i]]))
      return false;
  }
  return true;
}

bool read(const Node& node, Dev& out) {
  auto found = record::fields(node, kDevFields);
  return found && read((*found)[0], out.improvements) && read((*found)[1], out.regressions) &&
         read((*found)[2], out.guard_regressions) && read((*found)[3], out.ok);
}

bool read(const Node& node, Candidate& out) {
  auto found = record::fields(node, kCandidateFields);
  if (!found)
    return false;
  const std::vector<const Node*>& f = *found;
  // A missing member is a null pointer here. read_counts takes a reference, so "support" is tested
  // for null first and then keeps its empty map, the initial value that the other members keep as
  // well.
  return read(f[0], out.id) && read(f[1], out.kind) && read(f[2], out.word) && read(f[3], out.keys) &&
         read(f[4], out.status) && read(f[5], out.examples) && read(f[6], out.documents) &&
         read(f[7], out.days) && read(f[8], out.conflicts) &&
         (f[9] == nullptr || read_counts(*f[9], out.support)) && read(f[10], out.dev) &&
         read(f[11], out.stale) && read(f[12], out.updated);
}

namespace {

using record::append_optional;
using record::append_strings;

// Writes the members without the surrounding braces, which the loop over the sources in serialize
// adds. The `true` marks the first member, the one that has no comma before it.
void append(std::string& out, const Source& source) {
  record::append_key(out, "id", true);
  record::append_string(out, source.id);
  record::append_key(out, "path");
  record::append_string(out, source.path);
  record::append_key(out, "kind");
  record::append_string(out, source.kind);
  record::append_key(out, "added_at");
  record::append_integer(out, source.added_at);
}

// The map is walked in ascending order of its names, so equal counts give equal bytes.
// DocReader::scalar relies on that order for its quick insertion at the end of the map.
void append_counts(std::string& out, const std::map<std::string, std::uint32_t>& counts) {
  out.push_back('{');
  bool first = true;
  for (const auto& [name, count] : counts) {
    record::append_key(out, name, first);
    record::append_integer(out, count);
    first = false;
  }
  out.push_back('}');
}

void append(std::string& out, const Candidate& candidate) {
  const std::pair<std::string_view, const std::string*> texts[] = {{"id", &candidate.id},
                                                                   {"kind", &candidate.kind},
                                                                   {"word", &candidate.word},
                                                                   {"keys", &candidate.keys},
                                                                   {"status", &candidate.status}};
  // Only "id" opens the object, so a text put before it in the list would have to take over the
  // first-member flag.
  for (const auto& [name, text] : texts)
    record::append_text_member(out, name, *text, name == "id");
  record::append_integer_member(out, "examples", candidate.examples);
  record::append_integer_member(out, "documents", candidate.documents);
  record::append_integer_member(out, "days", candidate.days);
  record::append_key(out, "conflicts");
  record::append_strings(out, candidate.conflicts);
  record::append_key(out, "support");
  append_counts(out, candidate.support);
  record::append_key(out, "dev");
  out.push_back('{');
  record::append_integer_member(out, "improvements", candidate.dev.improvements, true);
  record::append_integer_member(out, "regressions", candidate.dev.regressions);
  record::append_integer_member(out, "guard_regressions", candidate.dev.guard_regressions);
  record::append_key(out, "ok");
  record::append_bool(out, candidate.dev.ok);
  out.push_back('}');
  record::append_key(out, "stale");
  record::append_bool(out, candidate.stale);
  record::append_integer_member(out, "updated", candidate.updated);
}

// Like the other append functions, this leaves the braces to its caller. serialized_size measures
// this very output, so a member added here is counted there without further change.
void append(std::string& out, const Doc& doc) {
  record::append_key(out, "id", true);
  record::append_string(out, doc.id);
  record::append_key(out, "size");
  record::append_integer(out, doc.size);
  record::append_key(out, "mtime_ns");
  record::append_integer(out, doc.mtime_ns);
  record::append_key(out, "inode");
  record::append_integer(out, doc.inode);
  record::append_key(out, "time");
  record::append_integer(out, doc.time);
  record::append_key(out, "observed_at");
  record::append_integer(out, doc.observed_at);
  record::append_key(out, "content");
  record::append_string(out, doc.content);
  record::append_key(out, "skipped");
  record::append_string(out, doc.skipped);
  record::append_key(out, "expired");
  record::append_bool(out, doc.expired);
  record::append_key(out, "words");
  append_counts(out, doc.words);
}

// "[", each record as an object, "]".
template <class Record>
std::string serialize_list(const std::vector<Record>& records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    out += i > 0 ? ",{" : "{";
    // Overload resolution picks the append for the record type, so a new record type needs its
    // append declared above this template. No records give "[]", two give "[{...},{...}]".
    append(out, records[i]);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

// Bytes that do not parse and records of the wrong shape give the same code, and no partly read
// list gets out. The vector is filled by the generic reader, which calls the read function of
// Record for each element.
template <class Record>
Result<std::vector<Record>> parse_list(std::string_view bytes) {
  std::optional<Node> node = record::parse(bytes);
  std::vector<Record> records;
  if (!node || !read(*node, records))
    return codes::state_corrupt;
  return records;
}

}  // namespace

// With good_versions {4, 2} and active version 4 the result is {2, 4}; without an active version
// it is just the good ones.
std::set<std::uint64_t> kept_versions(const State& state) {
  std::set<std::uint64_t> versions(state.good_versions.begin(), state.good_versions.end());
  if (state.active_version)
    versions.insert(*state.active_version);
  return versions;
}

// A default State has schema 0 and an empty promotion, so both are set here. parse_state sets the
// same two values when it upgrades a record, and the two places must stay in step.
State new_state() {
  State state;
  state.schema = 1;
  state.promotion = "none";
  return state;
}

// Three checks run in turn: the bytes must parse, the node must give the fields, and each present
// member must have its type. Only then is the schema looked at, so a record of an older schema has
// to pass the same member checks.
Result<State> parse_state(std::string_view bytes) {
  std::optional<Node> node = record::parse(bytes);
  if (!node)
    return codes::state_corrupt;
  auto found = record::fields(*node, kStateFields);
  if (!found)
    return codes::state_corrupt;
  const std::vector<const Node*>& f = *found;
  State state;
  bool read_all =
      read(f[0], state.schema) && read(f[1], state.paused) && read(f[2], state.sources) &&
      read(f[3], state.forgotten) && read(f[4], state.deletion_generation) &&
      read(f[5], state.last_success) && read(f[6], state.incomplete) && read(f[7], state.promotion) &&
      read(f[8], state.active_version) && read(f[9], state.good_versions) &&
      read(f[10], state.next_version) && read(f[11], state.next_seal) && read(f[12], state.next_label) &&
      read(f[13], state.next_case) && read(f[14], state.answered) && read(f[15], state.rejected) &&
      read(f[16], state.registered) && read(f[17], state.last_judged) && read(f[18], state.block_pending);
  if (!read_all)
    return codes::state_corrupt;
  // A record without "schema" also lands here, since the initial value is 0. Its promotion is set
  // to "none" whatever the file held. Any schema other than 0 and 1 is refused, so a record of a
  // later layout is not read by the present rules and then written back without its extra members.
  if (state.schema == 0) {
    state.schema = 1;
    state.promotion = "none";
  } else if (state.schema != 1) {
    return codes::state_corrupt;
  }
  return state;
}

std::string serialize(const State& state) {
  std::string out = "{";
  record::append_key(out, "schema", true);
  // The schema is written as 1 and not taken from `state`. What parse_state and new_state return
  // has 1 anyway, but a plain State{} holds 0 and would otherwise be taken for an old record on
  // the next read.
  record::append_integer(out, 1);
  record::append_key(out, "paused");
  record::append_bool(out, state.paused);
  record::append_key(out, "sources");
  out.push_back('[');
  for (std::size_t i = 0; i < state.sources.size(); ++i) {
    out += i > 0 ? ",{" : "{";
    append(out, state.sources[i]);
    out.push_back('}');
  }
  out.push_back(']');
  record::append_key(out, "forgotten");
  append_strings(out, state.forgotten);
  record::append_key(out, "deletion_generation");
  record::append_integer(out, state.deletion_generation);
  record::append_key(out, "last_success");
  out.push_back('{');
  record::append_key(out, "daily", true);
  append_optional(out, state.last_success.daily);
  record::append_key(out, "weekly");
  append_optional(out, state.last_success.weekly);
  out.push_back('}');
  record::append_key(out, "incomplete");
  out.push_back('{');
  record::append_key(out, "count", true);
  record::append_integer(out, state.incomplete.count);
  record::append_key(out, "reason");
  record::append_string(out, state.incomplete.reason);
  record::append_key(out, "at");
  append_optional(out, state.incomplete.at);
  out.push_back('}');
  record::append_key(out, "promotion");
  record::append_string(out, state.promotion);
  record::append_key(out, "active_version");
  append_optional(out, state.active_version);
  record::append_key(out, "good_versions");
  out.push_back('[');
  for (std::size_t i = 0; i < state.good_versions.size(); ++i) {
    if (i > 0)
      out.push_back(',');
    record::append_integer(out, state.good_versions[i]);
  }
  out.push_back(']');
  const std::pair<std::string_view, std::uint64_t> counters[] = {{"next_version", state.next_version},
                                                                 {"next_seal", state.next_seal},
                                                                 {"next_label", state.next_label},
                                                                 {"next_case", state.next_case},
                                                                 {"answered", state.answered}};
  for (const auto& [name, value] : counters) {
    record::append_key(out, name);
    record::append_integer(out, value);
  }
  record::append_key(out, "rejected");
  append_strings(out, state.rejected);
  record::append_key(out, "registered");
  append_strings(out, state.registered);
  record::append_key(out, "last_judged");
  // Without a judgement the member is written as null and not left out, so the file has the same
  // set of members in each state.
  if (state.last_judged) {
    out.push_back('{');
    record::append_key(out, "candidate", true);
    record::append_string(out, state.last_judged->candidate);
    record::append_key(out, "labels");
    record::append_string(out, state.last_judged->labels);
    out.push_back('}');
  } else {
    out += "null";
  }
  record::append_key(out, "block_pending");
  record::append_bool(out, state.block_pending);
  out.push_back('}');
  return out;
}

std::size_t expire(std::vector<Doc>& docs, std::int64_t now) {
  std::size_t changed = 0;
  for (Doc& doc : docs) {
    // The limit itself still counts as fresh: with now = 10,000,000 the cutoff is 7,408,000, so a
    // record observed at 7,408,000 stays and one at 7,407,999 expires. Records already expired are
    // passed over, so a second call with the same `now` returns 0 and a caller can tell whether
    // there is anything to save.
    if (doc.expired || doc.observed_at >= now - kEvidenceAge)
      continue;
    doc.expired = true;
    doc.words.clear();
    ++changed;
  }
  return changed;
}

namespace {

// Reads an observation file straight into its records, without a parse tree: the file of a large
// source holds millions of word counts. The rules are those of the other files: members in any
// order, each at most once, of their exact types; other members skipped; a repeated word keeps its
// last count.
class DocReader {
 public:
  using json = nlohmann::json;

  // Each scalar event is turned into a Node, so that the read functions used for the other files
  // also decide here which types a member accepts.
  bool null() { return scalar(Node{}); }
  bool boolean(bool value) {
    Node node;
    node.kind = Node::Kind::boolean;
    node.flag = value;
    return scalar(node);
  }
  // Numbers are handed on as their decimal text, which has room for the range of both the signed
  // and the unsigned events.
  bool number_integer(json::number_integer_t value) { return scalar(record::number(std::to_string(value))); }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar(record::number(std::to_string(value)));
  }
  // The JSON parser reports an integer too large for 64 bits as a float. The raw text keeps all
  // its digits, where the double would be rounded; mtime_ns is 128 bits wide and may need them.
  bool number_float(json::number_float_t, const json::string_t& raw) { return scalar(record::number(raw)); }
  bool string(json::string_t& value) {
    Node node;
    node.kind = Node::Kind::string;
    node.text = std::move(value);
    return scalar(node);
  }
  bool binary(json::binary_t&) { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    if (skipping_ > 0)
      return true;
    // Inside "words" a name is data, not a member: it is kept until the scalar event with its
    // count arrives.
    if (where_ == Where::words) {
      word_ = std::move(name);
      return true;
    }
    auto found = std::find(kDocFields.begin(), kDocFields.end(), name);
    // "size" gives 1 and "words" gives 9, while a name not in the list gives kUnknown. Unknown
    // names return before the `seen_` check, so they may repeat.
    member_ = found == kDocFields.end() ? kUnknown : static_cast<std::size_t>(found - kDocFields.begin());
    if (member_ == kUnknown)
      return true;
    if (seen_[member_])
      return false;
    seen_[member_] = true;
    return true;
  }

  // Becomes true only when the outer list has been closed. take() moves the records out, so it is
  // for one call after this holds.
  bool finished() const { return where_ == Where::done; }
  std::vector<Doc> take() { return std::move(docs_); }

 private:
  // The way through a file is start, list, then object or values for each record, words within the
  // record, back to the record, back to list, and done. open() moves inwards and close() outwards,
  // while scalar() leaves the place unchanged.
  enum class Where { start, list, object, values, words, done };
  static constexpr std::size_t kUnknown = kDocFields.size();
  static constexpr std::size_t kWords = 9;

  // The member the next value belongs to: named in an object, by position in an array.
  std::size_t next_member() {
    if (where_ == Where::values)
      return position_++;
    // The name is used up by one value: member_ falls back to kUnknown until key() sets it again.
    return std::exchange(member_, kUnknown);
  }

  bool scalar(const Node& node) {
    if (skipping_ > 0)
      return true;
    if (where_ == Where::words) {
      // Written in ascending order, so a word mostly goes at the end.
      std::map<std::string, std::uint32_t>& words = docs_.back().words;
      // A word greater than the last one cannot be in the map yet, so it is inserted at the end
      // without a search. After "a" and "b", a second "a" fails this test and goes through
      // words[word_], where its count replaces the earlier one. The comparison has to come before
      // word_ is moved from.
      if (words.empty() || words.rbegin()->first < word_)
        return read(node, words.emplace_hint(words.end(), std::move(word_), 0)->second);
      return read(node, words[word_]);
    }
    if (where_ != Where::object && where_ != Where::values)
      return false;
    std::size_t member = next_member();
    // An unknown member of an object is ignored. In an array kUnknown is position 10, an eleventh
    // value, and that makes the file corrupt.
    if (member == kUnknown)
      return where_ == Where::object;
    if (member >= kWords)
      return false;  // the words are an object; an array holds at most ten values
    // Only stored for now; its type is checked in finish_record, once the record closes.
    values_[member] = node;
    return true;
  }

  // The record's scalar members, read as the record ends.
  bool finish_record() {
    // A member that did not occur gives a null pointer, and the Doc keeps its initial value for
    // it.
    auto value = [this](std::size_t member) { return values_[member] ? &*values_[member] : nullptr; };
    Doc& doc = docs_.back();
    bool read_all = read(value(0), doc.id) && read(value(1), doc.size) && read(value(2), doc.mtime_ns) &&
                    read(value(3), doc.inode) && read(value(4), doc.time) &&
                    read(value(5), doc.observed_at) && read(value(6), doc.content) &&
                    read(value(7), doc.skipped) && read(value(8), doc.expired);
    // Cleared for the next record. Otherwise a member missing there would take over the value of
    // this one.
    values_ = {};
    return read_all;
  }

  // While a member is being skipped, only the depth is counted. For an unknown member with the
  // value {"a":[1]} skipping_ goes 1, 2, 1, 0, and the next name is read as a member again.
  bool open(bool object) {
    if (skipping_ > 0) {
      ++skipping_;
      return true;
    }
    switch (where_) {
      case Where::start:
        where_ = Where::list;
        return !object;
      case Where::list:
        // From here until the record closes docs_.back() is the record being read; scalar() and
        // finish_record() rely on that. The per-record fields are reset together, since the last
        // record may have left a position or seen members behind.
        docs_.emplace_back();
        seen_ = {};
        member_ = kUnknown;
        position_ = 0;
        where_ = object ? Where::object : Where::values;
        return true;
      case Where::object:
      case Where::values: {
        std::size_t member = next_member();
        if (member == kUnknown && where_ == Where::object) {
          skipping_ = 1;
          return true;
        }
        // "words" is the only member that may hold a nested value, and that value must be an
        // object. An array in its place, or a list or object for a scalar member, is refused.
        if (member != kWords || !object)
          return false;
        // Remembers which form the record has, because close() must return to it: members may
        // still follow the words in an object.
        words_in_ = where_;
        where_ = Where::words;
        return true;
      }
      case Where::words:
      case Where::done:
        return false;
    }
    return false;
  }

  bool close() {
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    switch (where_) {
      case Where::words:
        where_ = words_in_;
        return true;
      case Where::object:
      case Where::values:
        where_ = Where::list;
        return finish_record();
      case Where::list:
        where_ = Where::done;
        return true;
      case Where::start:
      case Where::done:
        return false;
    }
    return false;
  }

  std::vector<Doc> docs_;
  Where where_ = Where::start;
  Where words_in_ = Where::object;
  std::size_t skipping_ = 0;  // depth inside a skipped member's value
  std::size_t member_ = kUnknown;
  std::size_t position_ = 0;
  std::array<bool, kDocFields.size()> seen_{};
  std::array<std::optional<Node>, kWords> values_{};
  std::string word_;
};

}  // namespace

// Both tests are needed: the events must run through without a refusal, and the outer list must
// have ended. On failure the records read so far are dropped with the reader.
Result<std::vector<Doc>> parse_observations(std::string_view bytes) {
  DocReader reader;
  if (!gareum::json::read_events(bytes, reader) || !reader.finished())
    return codes::state_corrupt;
  return reader.take();
}

std::string serialize(const std::vector<Doc>& docs) {
  return serialize_list(docs);
}

std::uint64_t serialized_size(const Doc& doc) {
  // Kept per thread so that its memory serves the next call too; measuring many records then
  // seldom allocates.
  thread_local std::string scratch;
  scratch.clear();
  append(scratch, doc);
  // A comma is counted for the first record too, though it has none. For one or more records the
  // sum of these sizes is therefore one byte less than the list with its two brackets: a single
  // record of 100 bytes counts 103 and makes a file of 104.
  return scratch.size() + 3;  // the braces and the comma
}

Result<std::vector<Candidate>> parse_candidates(std::string_view bytes) {
  return parse_list<Candidate>(bytes);
}

std::string serialize(const std::vector<Candidate>& candidates) {
  return serialize_list(candidates);
}

// The TAB keeps the two parts apart, so that a letter moved from the end of the kind to the start
// of the word gives other input to the digest.
std::string word_digest(std::string_view kind, std::string_view word) {
  return fsx::sha(std::string(kind).append("\t").append(word));
}

// Keys that differ only in case give one digest. The lowering is that of text::lower, so a change
// there would make stored registrations no longer match.
std::string keys_digest(std::string_view keys) {
  return fsx::sha(text::lower(keys));
}

// 18 is the two characters of "s-" plus 16 digits. Neither a slash nor a dot can pass, so an id
// stays a single name inside the observations folder, and the first dot in a file name ends the
// id. added_files builds on that. Upper-case digits are refused.
bool valid_source_id(std::string_view id) {
  if (id.size() != 18 || !id.starts_with("s-"))
    return false;
  for (char c : id.substr(2)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

Result<State> Store::state() const {
  return fsx::read_parsed(folder_ / "state.json", new_state(), parse_state);
}

// Mode 0600 lets only the owner read and write the file, as with the other files the Store writes.
Status Store::save_state(const State& state) const {
  return fsx::write_atomic(folder_ / "state.json", serialize(state), 0600);
}

std::optional<std::filesystem::path> Store::observation_path(std::string_view id) const {
  if (!valid_source_id(id))
    return std::nullopt;
  return folder_ / "observations" / (std::string(id) + ".json");
}

namespace {

// A file that add_observations wrote for a source.
struct Added {
  std::uint64_t number = 0;
  std::filesystem::path path;
};

// The source's added files, observations/<id>.<n>.json, by ascending n.
Result<std::vector<Added>> added_files(const std::filesystem::path& state_folder, std::string_view id) {
  auto listed = fsx::list(state_folder / "observations");
  if (!listed)
    return listed.code();
  std::vector<Added> added;
  const std::string prefix = std::string(id) + ".";
  for (std::filesystem::path& entry : *listed) {
    std::string name = entry.filename().string();
    std::string_view number = name;
    // The source's own file "<id>.json" passes this test as well, because one dot serves both the
    // prefix and the ending. It is sorted out below.
    if (!number.starts_with(prefix) || !number.ends_with(".json"))
      continue;
    // For "<id>.12.json" the length is 26 - 19 - 5 = 2, which leaves "12". For "<id>.json" it is
    // 23 - 19 - 5, which wraps round to a huge length; substr cuts that to what is there, "json",
    // and from_chars then finds no digits.
    number = number.substr(prefix.size(), number.size() - prefix.size() - 5);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole middle part has to be a number: "12x" stops before its end, and a number beyond 64
    // bits reports an error. Such files are passed over, not treated as corrupt.
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
      continue;
    added.push_back({value, std::move(entry)});
  }
  // Sorted by number and not by name, since "10" would come before "9" as text. observations()
  // applies the files in this order, and add_observations takes the last one as the highest.
  std::sort(added.begin(), added.end(), [](const Added& a, const Added& b) { return a.number < b.number; });
  return added;
}

// Stops at the first file that cannot be removed; those before it are already gone.
Status remove_added(const std::vector<Added>& added) {
  for (const Added& file : added) {
    if (Status removed = fsx::remove(file.path); !removed)
      return removed;
  }
  return {};
}

}  // namespace

Result<std::vector<Doc>> Store::observations(std::string_view id) const {
  auto path = observation_path(id);
  if (!path)
    return codes::state_corrupt;
  auto docs = fsx::read_parsed(*path, std::vector<Doc>(), parse_observations);
  if (!docs)
    return docs.code();
  auto added = added_files(folder_, id);
  if (!added)
    return added.code();
  if (added->empty())
    return docs;
  // Maps a document id to its place in docs. If the main file repeats an id, both records stay and
  // the index points to the later one.
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < docs->size(); ++i)
    index[(*docs)[i].id] = i;
  for (const Added& file : *added) {
    auto later = fsx::read_parsed(file.path, std::vector<Doc>(), parse_observations);
    if (!later)
      return later.code();
    for (Doc& doc : *later) {
      // docs->size() is the place that the push_back below fills, so the index stays right as the
      // list grows. A known id has its whole record replaced, word counts included. With [a, b] in
      // the main file and [b', c] in an added one, the result is [a, b', c].
      auto [place, fresh] = index.try_emplace(doc.id, docs->size());
      if (fresh)
        docs->push_back(std::move(doc));
      else
        (*docs)[place->second] = std::move(doc);
    }
  }
  return docs;
}

Status Store::save_observations(std::string_view id, const std::vector<Doc>& docs) const {
  auto path = observation_path(id);
  if (!path)
    return codes::state_corrupt;
  auto added = added_files(folder_, id);
  if (!added)
    return added.code();
  // The added files go only after the new main file is in place. If the write fails, the old file
  // and its additions are all still there and give the same records as before. The list was made
  // before the write, so exactly those files are removed.
  if (Status saved = fsx::write_atomic(*path, serialize(docs), 0600); !saved)
    return saved;
  return remove_added(*added);
}

Status Store::add_observations(std::string_view id, const std::vector<Doc>& docs) const {
  if (!valid_source_id(id))
    return codes::state_corrupt;
  // Nothing to add writes no file, which would only cost later reads. The id is checked first, so
  // a malformed one fails even with no records.
  if (docs.empty())
    return {};
  auto added = added_files(folder_, id);
  if (!added)
    return added.code();
  // One above the highest number, with gaps left open: after 1, 2 and 5 comes 6. A number put into
  // a gap would be applied before files that are older than it.
  std::uint64_t next = added->empty() ? 1 : added->back().number + 1;
  return fsx::write_atomic(
      folder_ / "observations" / (std::string(id) + "." + std::to_string(next) + ".json"), serialize(docs),
      0600);
}

Result<Store::Sizes> Store::observation_sizes(std::string_view id) const {
  auto path = observation_path(id);
  if (!path)
    return codes::state_corrupt;
  auto added = added_files(folder_, id);
  if (!added)
    return added.code();
  // lstat measures the entry itself and does not follow a symbolic link. A file that cannot be
  // examined, such as a main file not yet written, counts as 0 bytes and is no error.
  auto size = [](const std::filesystem::path& file) -> std::uint64_t {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  };
  Sizes sizes;
  sizes.file = size(*path);
  for (const Added& file : *added)
    sizes.added += size(file.path);
  sizes.added_files = added->size();
  return sizes;
}

Status Store::remove_observations(std::string_view id) const {
  auto path = observation_path(id);
  if (!path)
    return {};  // no file is ever named after it
  auto added = added_files(folder_, id);
  if (!added)
    return added.code();
  if (Status removed = remove_added(*added); !removed)
    return removed;
  if (Status removed = fsx::remove(*path); !removed)
    return removed;
  // The dot ends the prefix, so it matches names made from this id alone.
  return fsx::remove_temporaries(folder_ / "observations", std::string(id) + ".");
}

Result<std::vector<Candidate>> Store::candidates() const {
  return fsx::read_parsed(folder_ / "candidates.json", std::vector<Candidate>(), parse_candidates);
}

Status Store::save_candidates(const std::vector<Candidate>& candidates) const {
  return fsx::write_atomic(folder_ / "candidates.json", serialize(candidates), 0600);
}

Result<std::optional<asset::Asset>> Store::asset(std::uint64_t version) const {
  // The value for a missing file is an empty optional, so a caller can tell "no such asset" from
  // an asset that does not parse. read_parsed needs one type for both cases, hence the lambda that
  // wraps the parsed asset in an optional.
  return fsx::read_parsed(asset::asset_path(folder_, version), std::optional<asset::Asset>(),
                          [](std::string_view bytes) -> Result<std::optional<asset::Asset>> {
                            auto parsed = asset::parse_asset(bytes);
                            if (!parsed)
                              return parsed.code();
                            return std::optional<asset::Asset>(std::move(*parsed));
                          });
}

Status Store::save_asset(const asset::Asset& stored) const {
  return fsx::write_atomic(asset::asset_path(folder_, stored.version), asset::serialize(stored), 0600);
}

}  // namespace gareum_learn::state

// Reading the user's memory, its fingerprint and protected keys, and the replay engine.
#include "replay.h"

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "detector.h"
#include "exceptions.h"
#include "fsx.h"
#include "hangul.h"
#include "record.h"
#include "session.h"
#include "text.h"
#include "unicode.h"
#include "user_dictionary.h"

namespace gareum_learn::replay {
namespace {

using record::Node;

// Slot order matters: parse_preferences takes slot 0 as the format and slot 1 as the entries, and
// a record written as an array is matched by position alone.
constexpr std::array<std::string_view, 2> kDocumentFields = {"Format", "Entries"};
// The order is fixed twice over: entry() reads these by index, and an entry stored as an array of
// values follows the same order.
constexpr std::array<std::string_view, 7> kEntryFields = {
    "Raw", "Keys", "Korean", "Sequence", "Context", "KoreanWeight", "EnglishWeight"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// This build of the program, by its file: another build is another file. Nothing where the file
// cannot be seen.
const std::string& program_identity() {
  // Worked out on the first call and kept for the life of the process, so a program file replaced
  // later does not change the answer given here.
  static const std::string identity = [] {
    struct stat info {};
    if (::stat("/proc/self/exe", &info) != 0)
      return std::string();
    return std::to_string(info.st_dev) + "\t" + std::to_string(info.st_ino) + "\t" +
           std::to_string(info.st_size) + "\t" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
  }();
  return identity;
}

// Sessions kept for the first keys of later decisions, and decisions kept; a few megabytes each.
constexpr std::size_t kTypedLimit = 8192;
constexpr std::size_t kDecidedLimit = 65536;

// The members of a record given as an object, each name also accepted with a small first letter,
// or as an array of values in field order. Nothing on a repeat or any other shape.
template <std::size_t N>
std::optional<std::array<const Node*, N>> members(const Node& node,
                                                  const std::array<std::string_view, N>& names) {
  std::array<const Node*, N> found{};
  if (node.kind == Node::Kind::array) {
    if (node.items.size() > N)
      return std::nullopt;
    // A shorter array is accepted and leaves the remaining slots null, just like members absent
    // from an object. Three values in an entry, for example, fill Raw, Keys and Korean.
    for (std::size_t i = 0; i < node.items.size(); ++i)
      found[i] = &node.items[i];
    return found;
  }
  if (node.kind != Node::Kind::object)
    return std::nullopt;
  for (std::size_t member = 0; member < node.names.size(); ++member) {
    std::string_view name = node.names[member];
    // A name that matches no wanted field falls through this loop, so unknown members are ignored
    // rather than refused.
    for (std::size_t i = 0; i < N; ++i) {
      std::string_view wanted = names[i];
      bool small = !name.empty() && name.substr(1) == wanted.substr(1) &&
                   name[0] == static_cast<char>(wanted[0] - 'A' + 'a');
      if (name != wanted && !small)
        continue;
      // Both spellings share one slot, so an object with "Raw" and "raw" is a repeat and is
      // refused.
      if (found[i] != nullptr)
        return std::nullopt;
      found[i] = &node.items[member];
    }
  }
  return found;
}

// A string member; absent and null give the empty text.
bool text(const Node* node, std::string& out) {
  // For an absent or null member `out` is left as it was, so the caller must pass in an empty
  // string.
  return node == nullptr || node->kind == Node::Kind::null || record::read(*node, out);
}

// An absent weight keeps the default that LearnedWord gave it. Unlike text(), a member present as
// null is refused, since its kind is neither integer nor number.
bool number(const Node* node, double& out) {
  if (node == nullptr)
    return true;
  if (node->kind != Node::Kind::integer && node->kind != Node::Kind::number)
    return false;
  out = std::strtod(node->text.c_str(), nullptr);
  return true;
}

// Nothing when a single member has the wrong shape. The caller then gives up the whole document,
// so a partly read word never gets into the list.
std::optional<gareum::prefs::LearnedWord> entry(const Node& node) {
  auto f = members(node, kEntryFields);
  if (!f)
    return std::nullopt;
  gareum::prefs::LearnedWord word;
  std::uint64_t sequence = 0;
  if (!text((*f)[0], word.raw) || !text((*f)[1], word.keys) || !record::read((*f)[2], word.korean) ||
      !record::read((*f)[3], sequence) || !text((*f)[4], word.context) ||
      !number((*f)[5], word.korean_weight) || !number((*f)[6], word.english_weight))
    return std::nullopt;
  // The store orders by a signed sequence; a larger one stays the largest.
  word.sequence = static_cast<std::int64_t>(std::min<std::uint64_t>(
      sequence, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  return word;
}

// The file's text, or "memory_unreadable"; a missing file is the empty text.
Result<std::string> memory_text(const std::filesystem::path& path) {
  // Two layers come back: the outer one is empty when reading failed, the inner one when there is
  // no file. Only the second becomes the empty text.
  auto bytes = fsx::read(path, kMemoryFileLimit);
  if (!bytes || (*bytes && !gareum::unicode::valid_utf8(**bytes)))
    return codes::memory_unreadable;
  return bytes->value_or(std::string());
}

// Words are turned into the keys that type them and lower-cased, so that they compare equal to the
// lower-cased keys of learned words in the same set.
void add_keys(std::set<std::string>& keys, const std::vector<std::string>& words) {
  for (const std::string& word : words)
    keys.insert(text::lower(gareum::hangul::to_keys(word)));
}

// The dictionary text the engine reads, joined with the subscription as the application joins them.
std::string joined(std::string_view dictionary, std::string_view subscription) {
  // The line break keeps the last line of a dictionary with no final newline from running into the
  // first line of the subscription.
  return std::string(dictionary).append("\n").append(subscription);
}

}  // namespace

std::optional<std::vector<gareum::prefs::LearnedWord>> parse_preferences(std::string_view bytes) {
  if (!gareum::unicode::valid_utf8(bytes))
    return std::nullopt;
  // A loop, not a single test: several marks in a row are all removed before parsing.
  while (bytes.starts_with(kByteOrderMark))
    bytes.remove_prefix(kByteOrderMark.size());
  std::optional<Node> document = record::parse(bytes);
  if (!document)
    return std::nullopt;
  auto f = members(*document, kDocumentFields);
  std::int64_t format = 0;
  // The format is required and must be 1 or 2, whereas missing or null entries below simply mean
  // that nothing has been learned.
  if (!f || (*f)[0] == nullptr || !record::read(*(*f)[0], format) || (format != 1 && format != 2))
    return std::nullopt;
  std::vector<gareum::prefs::LearnedWord> words;
  const Node* entries = (*f)[1];
  if (entries == nullptr || entries->kind == Node::Kind::null)
    return words;
  if (entries->kind != Node::Kind::array)
    return std::nullopt;
  for (const Node& item : entries->items) {
    // One malformed entry makes the whole document unreadable, so a caller never works with part
    // of the learned words.
    auto word = entry(item);
    if (!word)
      return std::nullopt;
    words.push_back(std::move(*word));
  }
  return words;
}

Result<Memory> Memory::read(const std::filesystem::path& app_data) {
  Memory memory;
  const std::pair<const char*, std::string*> texts[] = {
      {"dictionary.txt", &memory.dictionary},
      {"keep.txt", &memory.keep},
      {"convert.txt", &memory.convert},
      {"dictionary-subscription.txt", &memory.subscription}};
  for (const auto& [name, target] : texts) {
    auto read = memory_text(app_data / name);
    if (!read)
      return read.code();
    *target = std::move(*read);
  }
  // Not read through memory_text, because a missing file must stay distinct from an empty one
  // here. The UTF-8 check happens in parse_preferences instead.
  auto words = fsx::read(app_data / "words.json", kMemoryFileLimit);
  if (!words)
    return codes::memory_unreadable;
  memory.words = std::move(*words);
  // The parsed words are dropped; this call is there to report a bad file now, before a snapshot
  // is handed out, rather than at the first use.
  if (auto checked = memory.preferences(); !checked)
    return checked.code();
  // Also only a check: the dictionary is kept with its learning block, and protected_keys() strips
  // the block again when it needs to.
  if (auto user = asset::without_block(memory.dictionary); !user)
    return user.code();

  // Each file is hashed on its own before the digests are hashed together, so moving a line from
  // the end of one file to the start of the next changes the result. A missing "words.json" counts
  // as the empty text.
  std::string digests;
  for (std::string_view part : {std::string_view(memory.dictionary), std::string_view(memory.keep),
                                std::string_view(memory.convert), std::string_view(memory.subscription),
                                memory.words ? std::string_view(*memory.words) : std::string_view()})
    digests += fsx::sha(part);
  memory.fingerprint = fsx::sha(digests);
  return memory;
}

// Parses the stored text anew on each call; a caller that needs the words more than once should
// keep the result.
Result<std::vector<gareum::prefs::LearnedWord>> Memory::preferences() const {
  if (!words)
    return std::vector<gareum::prefs::LearnedWord>();
  auto parsed = parse_preferences(*words);
  if (!parsed)
    return codes::memory_unreadable;
  return std::move(*parsed);
}

Result<std::set<std::string>> Memory::protected_keys() const {
  // The learning block is taken out first, so entries that stand only there do not count as words
  // the user decided for.
  auto user = asset::without_block(dictionary);
  if (!user)
    return user.code();
  gareum::user_dictionary::UserDictionary parsed =
      gareum::user_dictionary::parse(joined(*user, subscription));
  std::set<std::string> keys;
  add_keys(keys, parsed.keep);
  add_keys(keys, parsed.convert);
  add_keys(keys, gareum::exceptions::parse_list(keep));
  add_keys(keys, gareum::exceptions::parse_list(convert));
  auto learned = preferences();
  if (!learned)
    return learned.code();
  // Learned words already carry their keys, so they are only lower-cased and skip the conversion
  // that add_keys does.
  for (const gareum::prefs::LearnedWord& word : *learned)
    keys.insert(text::lower(word.keys));
  return keys;
}

Result<Engine> Engine::new_(const Memory& memory, const std::optional<std::vector<asset::Entry>>& block) {
  std::string dictionary = memory.dictionary;
  if (block) {
    // Rendering works on a copy of the text; the memory passed in keeps its own dictionary, so
    // several engines with different blocks can be set up from one snapshot.
    auto rendered = asset::render(memory.dictionary, *block);
    if (!rendered)
      return rendered.code();
    dictionary = std::move(*rendered);
  }
  gareum::user_dictionary::UserDictionary parsed =
      gareum::user_dictionary::parse(joined(dictionary, memory.subscription));
  auto learned = memory.preferences();
  if (!learned)
    return learned.code();

  // The two list files come first and the dictionary's own keep and convert words are appended to
  // them, giving the session one list of each kind.
  std::vector<std::string> keep = gareum::exceptions::parse_list(memory.keep);
  keep.insert(keep.end(), parsed.keep.begin(), parsed.keep.end());
  std::vector<std::string> convert = gareum::exceptions::parse_list(memory.convert);
  convert.insert(convert.end(), parsed.convert.begin(), parsed.convert.end());
  auto preferences = std::make_shared<gareum::prefs::WordPreferences>();
  preferences->restore(*learned);
  // A decision shows what the user's words make of the keys and teaches them nothing.
  preferences->set_recording(false);
  Engine engine;
  engine.fresh_.emplace(Typed{gareum::session::Session(std::make_shared<gareum::detector::Detector>(
      gareum::detector::Detector::with_preferences(kReplayHome, std::move(preferences))))});
  // Built once: the copies share the lists, which no decision changes.
  engine.fresh_->session.composition().exceptions()->set(keep, convert);
  // The identity hashes the dictionary after rendering, not the one in the memory, so two engines
  // over the same files but with different blocks get different identities. Without a program
  // identity it stays empty.
  if (!program_identity().empty()) {
    std::string inputs = program_identity();
    for (std::string_view part : {std::string_view(dictionary), std::string_view(memory.subscription),
                                  std::string_view(memory.keep), std::string_view(memory.convert),
                                  memory.words ? std::string_view(*memory.words) : std::string_view()})
      inputs.append("\t").append(fsx::sha(part));
    engine.identity_ = fsx::sha(inputs);
  }
  return engine;
}

void Engine::recall(std::string keys, eval::Reading reading) const {
  // The whole table is dropped at the limit instead of single entries. That costs only time, as a
  // forgotten decision is worked out again when asked for.
  if (decided_.size() >= kDecidedLimit)
    decided_.clear();
  decided_.insert_or_assign(std::move(keys), std::move(reading));
}

// Although const, this fills the mutable tables without a lock, so one engine must not be used
// from two threads at once.
eval::Reading Engine::decide(std::string_view keys) const {
  if (auto known = decided_.find(keys); known != decided_.end())
    return known->second;
  eval::Reading reading = type(keys);
  // Recorded here and not in recall(), so decisions taken over from elsewhere stay out of the
  // list. A key text decided again after the table was emptied is listed a second time.
  worked_out_.emplace_back(keys, reading);
  recall(std::string(keys), reading);
  return reading;
}

eval::Reading Engine::type(std::string_view keys) const {
  using gareum::session::Key;
  // Looks for the longest first part already typed. After "abce", the text "abcd" misses at four
  // keys, hits "abc" at three, and only "d" is left to type.
  std::size_t done = keys.size();
  auto reached = typed_.end();
  for (; done > 0; --done) {
    reached = typed_.find(keys.substr(0, done));
    if (reached != typed_.end())
      break;
  }
  // This must be a copy: the stored session has to stay as it was for other words, and emptying
  // the table below would invalidate `reached`.
  Typed typed = done > 0 ? reached->second : *fresh_;
  // The document as the application leaves it: what the session commits, and the characters it
  // does not take, which the text field inserts itself.
  for (std::size_t i = done; i < keys.size(); ++i) {
    const char key = keys[i];
    auto [session_key, key_char] = gareum::session::translate(
        gareum::KeyKind::text, std::string_view(&key, 1), std::string_view(&key, 1));
    gareum::session::Response response = typed.session.handle(session_key, key_char);
    typed.document += response.commit;
    // The commit is added first and the untaken character after it, so an ending word stands
    // before the character that ended it.
    if (!response.handled && session_key.kind == Key::Kind::character)
      typed.document.push_back(key);
    // Set anew for each key, so a response without a decision resets it to false and only the last
    // key's reading survives.
    typed.korean = response.decision && response.decision->korean;
    if (typed_.size() >= kTypedLimit)
      typed_.clear();
    // Stored before Space is sent, so that a longer word can go on from here as if the typing had
    // never stopped.
    typed_.emplace(keys.substr(0, i + 1), typed);
  }
  // Space commits the word followed by one space, which is not part of the decision.
  gareum::session::Response space = typed.session.handle(Key::named(Key::Kind::space), 0);
  if (space.commit.ends_with(' '))
    space.commit.pop_back();
  typed.document += space.commit;
  // The language is the one read at the last key; the response to Space does not change it. With
  // empty keys it is the fresh session's false.
  return {std::move(typed.document), typed.korean};
}

}  // namespace gareum_learn::replay

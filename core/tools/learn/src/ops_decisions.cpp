// The decisions a stopped run leaves to the next one, so that generation and validation go on
// from where it stopped instead of starting again.
#include <array>
#include <charconv>

#include "ops.h"
#include "record.h"

namespace gareum_learn::ops {
namespace {

// Keeps worked-out replay decisions in numbered files in the state folder and feeds them back to
// an engine later. keep_decisions writes new files after the highest number present,
// recall_decisions reads them in number order and takes only those with the engine's own identity,
// and forget_decisions deletes them. Each file is a JSON object with that identity and an array of
// [keys, text, korean] entries. An engine with an empty identity is passed over both in writing
// and in recalling.
constexpr std::string_view kPrefix = "decided.";
constexpr std::string_view kSuffix = ".json";
constexpr std::array<std::string_view, 2> kFields = {"engine", "decisions"};
constexpr std::uint64_t kDecisionFileBytes = 8'388'608;  // well within what the reader takes

// The files by their number.
std::vector<std::pair<std::uint64_t, std::filesystem::path>> decision_files(
    const std::filesystem::path& folder) {
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> files;
  auto listed = fsx::list(folder);
  if (!listed)
    return files;
  for (std::filesystem::path& entry : *listed) {
    std::string name = entry.filename().string();
    std::string_view number = name;
    if (!number.starts_with(kPrefix) || !number.ends_with(kSuffix))
      continue;
    // Cuts the number out of the name: "decided.12.json" leaves "12".
    number = number.substr(kPrefix.size(), number.size() - kPrefix.size() - kSuffix.size());
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole middle part must be digits that fit 64 bits; a name such as "decided.12a.json"
    // stops the parse early and is ignored.
    if (!number.empty() && error == std::errc() && end == number.data() + number.size())
      files.emplace_back(value, std::move(entry));
  }
  // The order is by numeric value, so 9 comes before 10, which an order by name would turn round.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void recall_decisions(const std::filesystem::path& state_folder, const replay::Engine& engine) {
  if (engine.identity().empty())
    return;
  for (const auto& [number, path] : decision_files(state_folder)) {
    auto bytes = fsx::read(path, fsx::kStateFileLimit);
    // A file that cannot be read or parsed is skipped, and so is a malformed entry further down;
    // the rest is still recalled, as a lost decision only has to be worked out again.
    if (!bytes || !*bytes)
      continue;
    std::optional<record::Node> node = record::parse(**bytes);
    if (!node)
      continue;
    auto found = record::fields(*node, kFields);
    std::string identity;
    if (!found || !record::read((*found)[0], identity) || identity != engine.identity() || !(*found)[1] ||
        (*found)[1]->kind != record::Node::Kind::array)
      continue;
    for (const record::Node& decision : (*found)[1]->items) {
      eval::Reading reading;
      std::string keys;
      if (decision.kind == record::Node::Kind::array && decision.items.size() == 3 &&
          record::read(decision.items[0], keys) && record::read(decision.items[1], reading.text) &&
          record::read(decision.items[2], reading.korean))
        engine.recall(std::move(keys), std::move(reading));
    }
  }
}

Status keep_decisions(const std::filesystem::path& state_folder,
                      std::span<const replay::Engine* const> engines,
                      std::uint64_t most_bytes) {
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> files = decision_files(state_folder);
  std::uint64_t next = files.empty() ? 1 : files.back().first + 1;
  std::uint64_t left = most_bytes;
  for (const replay::Engine* engine : engines) {
    if (engine == nullptr || engine->identity().empty())
      continue;
    const auto& decisions = engine->worked_out();
    // The index moves on only in the inner loop, so one engine's decisions can run over several
    // files, and an engine without decisions writes none.
    for (std::size_t taken = 0; taken < decisions.size();) {
      std::string out = "{";
      record::append_text_member(out, "engine", engine->identity(), true);
      record::append_key(out, "decisions");
      out.push_back('[');
      std::string decision;
      std::size_t in_file = 0;
      for (; taken < decisions.size(); ++taken, ++in_file) {
        const auto& [keys, reading] = decisions[taken];
        decision = in_file == 0 ? "[" : ",[";
        record::append_string(decision, keys);
        decision.push_back(',');
        record::append_string(decision, reading.text);
        decision.push_back(',');
        record::append_bool(decision, reading.korean);
        decision.push_back(']');
        // The 2 is for the closing "]}", so a finished file exceeds neither its own limit nor the
        // bytes left, and the subtraction from left cannot wrap.
        if (out.size() + decision.size() + 2 > std::min<std::uint64_t>(left, kDecisionFileBytes))
          break;
        out += decision;
      }
      if (in_file == 0)
        return {};  // no room left for the rest: they are worked out again
      out += "]}";
      left -= out.size();
      std::filesystem::path path =
          state_folder / (std::string(kPrefix) + std::to_string(next++) + std::string(kSuffix));
      if (Status saved = fsx::write_atomic(path, out, 0600); !saved)
        return saved;
    }
  }
  return {};
}

Status forget_decisions(const std::filesystem::path& state_folder) {
  for (const auto& [number, path] : decision_files(state_folder)) {
    if (Status removed = fsx::remove(path); !removed)
      return removed;
  }
  // Temporary files with the same prefix do not have the numbered form looked for above, so they
  // are removed separately.
  return fsx::remove_temporaries(state_folder, kPrefix);
}

}  // namespace gareum_learn::ops

// The decisions a stopped run leaves to the next one, so that generation and validation go on
// from where it stopped instead of starting again.
#include <array>
#include <charconv>

#include "ops.h"
#include "record.h"

namespace gareum_learn::ops {
namespace {

constexpr std::string_view kPrefix = "decided.";
constexpr std::string_view kSuffix = ".json";
constexpr std::array<std::string_view, 2> kFields = {"engine", "decisions"};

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
    number = number.substr(kPrefix.size(), number.size() - kPrefix.size() - kSuffix.size());
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (!number.empty() && error == std::errc() && end == number.data() + number.size())
      files.emplace_back(value, std::move(entry));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void recall_decisions(const std::filesystem::path& state_folder, const replay::Engine& engine) {
  if (engine.identity().empty())
    return;
  for (const auto& [number, path] : decision_files(state_folder)) {
    auto bytes = fsx::read(path, fsx::kStateFileLimit);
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
                      std::span<const replay::Engine* const> engines) {
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> files = decision_files(state_folder);
  std::uint64_t next = files.empty() ? 1 : files.back().first + 1;
  for (const replay::Engine* engine : engines) {
    if (engine == nullptr || engine->identity().empty() || engine->worked_out().empty())
      continue;
    std::string out = "{";
    record::append_text_member(out, "engine", engine->identity(), true);
    record::append_key(out, "decisions");
    out.push_back('[');
    bool first = true;
    for (const auto& [keys, reading] : engine->worked_out()) {
      out += first ? "[" : ",[";
      first = false;
      record::append_string(out, keys);
      out.push_back(',');
      record::append_string(out, reading.text);
      out.push_back(',');
      record::append_bool(out, reading.korean);
      out.push_back(']');
    }
    out += "]}";
    std::filesystem::path path =
        state_folder / (std::string(kPrefix) + std::to_string(next++) + std::string(kSuffix));
    if (Status saved = fsx::write_atomic(path, out, 0600); !saved)
      return saved;
  }
  return {};
}

Status forget_decisions(const std::filesystem::path& state_folder) {
  for (const auto& [number, path] : decision_files(state_folder)) {
    if (Status removed = fsx::remove(path); !removed)
      return removed;
  }
  return fsx::remove_temporaries(state_folder, kPrefix);
}

}  // namespace gareum_learn::ops

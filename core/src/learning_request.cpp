// Learning requests: their byte form, checks and fingerprint, how they change a state, and pending files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <ostream>

#include "digest.h"
#include "learning.h"
#include "json.h"
#include "unicode.h"

namespace gareum::learning {
namespace {

constexpr std::size_t kMaxDepth = 4;
constexpr std::size_t kMaxFolderEntries = 4'096;
constexpr std::string_view kFingerprintTag = "dorudez-learning-request-v1";
constexpr std::string_view kPendingTail = ".pending-";

using json::Member;
using json::Value;

constexpr Member kRequestMembers[] = {{"store_id"}, {"client_id"},  {"lease_revision"},
                                      {"sequence"}, {"generation"}, {"operation"}};
constexpr Member kLearnMembers[] = {{"operation"}, {"raw"}, {"keys"}, {"korean"}, {"context"}};
constexpr Member kForgetMembers[] = {{"operation"}, {"raw"}, {"keys"}};
constexpr Member kResetMembers[] = {{"operation"}};

bool word_ok(std::string_view raw, std::string_view keys) {
  return raw.size() <= kMaxTextBytes && keys.size() <= kMaxTextBytes && prefs::normalize(raw, keys);
}

std::optional<Operation> read_operation(const Value& value) {
  // The tag is the first element of the array form, or the member "operation" of the object form.
  const Value* tag = nullptr;
  if (value.is_array() && !value.empty()) {
    tag = &value[0];
  } else if (value.is_object()) {
    auto found = value.find("operation");
    if (found != value.end())
      tag = &*found;
  }
  std::string name;
  if (!json::read(tag, name))
    return std::nullopt;

  if (name == "learn") {
    auto f = json::fields(value, kLearnMembers);
    Operation::Learn learn{};
    if (!f || !json::read((*f)[1], learn.raw) || !json::read((*f)[2], learn.keys) ||
        !json::read((*f)[3], learn.korean) || !json::read((*f)[4], learn.context))
      return std::nullopt;
    return Operation{std::move(learn)};
  }
  if (name == "forget") {
    auto f = json::fields(value, kForgetMembers);
    Operation::Forget forget;
    if (!f || !json::read((*f)[1], forget.raw) || !json::read((*f)[2], forget.keys))
      return std::nullopt;
    return Operation{std::move(forget)};
  }
  if (name == "reset") {
    if (!json::fields(value, kResetMembers))
      return std::nullopt;
    return Operation{Operation::Reset{}};
  }
  return std::nullopt;
}

std::optional<Request> read_request(const Value& value) {
  auto f = json::fields(value, kRequestMembers);
  Request request;
  if (!f || !json::read((*f)[0], request.store_id) || !json::read((*f)[1], request.client_id) ||
      !json::read((*f)[2], request.lease_revision) || !json::read((*f)[3], request.sequence) ||
      !json::read((*f)[4], request.generation))
    return std::nullopt;
  auto operation = read_operation(*(*f)[5]);
  if (!operation)
    return std::nullopt;
  request.operation = std::move(*operation);
  return request;
}

void feed_u64(digest::Sha256& sha, std::uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  sha.update(std::string_view(bytes, 8));
}

void feed_text(digest::Sha256& sha, std::string_view text) {
  auto length = static_cast<std::uint32_t>(text.size());
  char bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  sha.update(std::string_view(bytes, 4));
  sha.update(text);
}

// Decimal digits only, at least one, non-zero and at most `limit`; leading zeros are allowed.
bool positive_number(std::string_view text, std::uint64_t limit) {
  if (text.empty())
    return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  return value != 0;
}

// Whether `rest` (the name after the prefix) is store id, revision, process id and counter.
bool pending_fields(std::string_view rest) {
  std::string_view parts[4];
  for (int i = 0; i < 4; ++i) {
    std::size_t dash = rest.find('-');
    if (i < 3) {
      if (dash == std::string_view::npos)
        return false;
      parts[i] = rest.substr(0, dash);
      rest.remove_prefix(dash + 1);
    } else {
      if (dash != std::string_view::npos)
        return false;
      parts[i] = rest;
    }
  }
  constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  return valid_id(parts[0]) && positive_number(parts[1], kMax64) && positive_number(parts[2], kMax32) &&
         positive_number(parts[3], kMax64);
}

}  // namespace

Status Operation::validate() const {
  struct Check {
    bool operator()(const Learn& learn) const {
      return word_ok(learn.raw, learn.keys) && prefs::valid_context(learn.context);
    }
    bool operator()(const Forget& forget) const { return word_ok(forget.raw, forget.keys); }
    bool operator()(const Reset&) const { return true; }
  };
  if (!std::visit(Check{}, kind))
    return Error::InvalidRequest;
  return {};
}

std::ostream& operator<<(std::ostream& out, const Operation& operation) {
  switch (operation.kind.index()) {
    case 0:
      return out << "Learn { redacted }";
    case 1:
      return out << "Forget { redacted }";
    default:
      return out << "Reset";
  }
}

Result<Request> Request::decode(std::string_view bytes) {
  if (bytes.size() > kMaxRequestBytes)
    return Error::InvalidRequest;
  auto document = json::parse(bytes, kMaxDepth);
  if (!document)
    return Error::InvalidRequest;
  auto request = read_request(*document);
  if (!request)
    return Error::InvalidRequest;
  if (auto valid = request->validate(); !valid)
    return valid.error();
  return std::move(*request);
}

Status Request::validate() const {
  if (!valid_id(store_id) || !valid_id(client_id))
    return Error::InvalidRequest;
  if (lease_revision < 1 || sequence < 1 || generation < 1)
    return Error::InvalidRequest;
  return operation.validate();
}

std::string Request::fingerprint() const {
  digest::Sha256 sha;
  sha.update(kFingerprintTag);
  sha.update(store_id);
  sha.update(client_id);
  feed_u64(sha, lease_revision);
  feed_u64(sha, sequence);
  feed_u64(sha, generation);
  struct Feed {
    digest::Sha256& sha;
    void operator()(const Operation::Learn& learn) const {
      sha.update(learn.korean ? std::string_view("\x01\x01", 2) : std::string_view("\x01\x00", 2));
      feed_text(sha, learn.raw);
      feed_text(sha, learn.keys);
      feed_text(sha, learn.context);
    }
    void operator()(const Operation::Forget& forget) const {
      sha.update("\x02");
      feed_text(sha, forget.raw);
      feed_text(sha, forget.keys);
    }
    void operator()(const Operation::Reset&) const { sha.update("\x03"); }
  };
  std::visit(Feed{sha}, operation.kind);
  return sha.hex();
}

std::ostream& operator<<(std::ostream& out, const Request& request) {
  return out << "Request { sequence: " << request.sequence << ", generation: " << request.generation
             << ", operation: " << request.operation << ", .. }";
}

bool State::accepts_generation(const Request& request) const {
  if (request.generation == version.generation)
    return true;
  if (request.generation > version.generation)
    return false;
  const auto* learn = std::get_if<Operation::Learn>(&request.operation.kind);
  if (!learn)
    return false;
  auto word = word_fingerprint(learn->raw, learn->keys);
  if (!word)
    return false;
  if (fences.empty() || request.generation < fences.front().generation - 1)
    return false;
  for (const Fence& fence : fences) {
    if (fence.generation > request.generation && (!fence.word || *fence.word == word.value()))
      return false;
  }
  return true;
}

Result<bool> apply_operation(State& state, const Operation& operation) {
  if (auto valid = operation.validate(); !valid)
    return valid.error();

  // The fence comes first: it and the fingerprint are the only steps that can fail.
  std::optional<std::string> fence_word;
  if (const auto* forget = std::get_if<Operation::Forget>(&operation.kind)) {
    auto word = word_fingerprint(forget->raw, forget->keys);
    if (!word)
      return word.error();
    fence_word = std::move(word).value();
  }
  State next = state;
  if (!std::holds_alternative<Operation::Learn>(operation.kind)) {
    if (auto fenced = next.fence(std::move(fence_word)); !fenced)
      return fenced.error();
  }

  prefs::WordPreferences words;
  words.restore(next.entries);
  bool changed = false;
  if (const auto* learn = std::get_if<Operation::Learn>(&operation.kind)) {
    changed = words.remember(learn->raw, learn->keys, learn->korean, learn->context);
  } else if (const auto* forget = std::get_if<Operation::Forget>(&operation.kind)) {
    changed = words.forget(forget->raw, forget->keys) > 0;
  } else {
    changed = words.count() > 0;
    words.clear();
  }
  next.entries = words.export_().words;
  state = std::move(next);
  return changed;
}

std::filesystem::path suffix(const std::filesystem::path& path, std::string_view tail) {
  std::string bytes = path.native();
  bytes.append(tail);
  return std::filesystem::path(std::move(bytes));
}

Result<Recovery> prune_pending(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  const std::string file_name = path.filename().native();
  if (folder.empty() || file_name.empty() || !unicode::valid_utf8(file_name))
    return Error::InvalidRequest;
  const std::string prefix = file_name + std::string(kPendingTail);

  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error)
    return Error::Io;
  std::vector<std::filesystem::path> found;
  std::size_t seen = 0;
  for (auto entry = listing; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (error)
      return Error::Io;
    if (++seen > kMaxFolderEntries)
      return Error::Io;
    const std::filesystem::path& item = entry->path();
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0)
      return Error::Io;
    if (!S_ISREG(info.st_mode))
      continue;
    const std::string name = item.filename().native();
    if (!unicode::valid_utf8(name) || !name.starts_with(prefix))
      continue;
    if (!pending_fields(std::string_view(name).substr(prefix.size())))
      continue;
    const std::filesystem::path parent = item.parent_path();
    if (!std::equal(parent.begin(), parent.end(), folder.begin(), folder.end()))
      return Error::InvalidState;
    found.push_back(item);
  }
  if (error)
    return Error::Io;

  Recovery recovery;
  for (const std::filesystem::path& item : found) {
    if (::unlink(item.c_str()) != 0)
      return Error::Io;
    ++recovery.removed;
  }
  return recovery;
}

}  // namespace gareum::learning

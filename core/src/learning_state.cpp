// The learning store's state file: its bytes, strict reader, validation, fences and fingerprints.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>

#include "digest.h"
#include "json.h"
#include "learning.h"
#include "unique_fd.h"

namespace gareum::learning {
namespace {

constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
constexpr double kMaxWeight = 16.0;
constexpr std::size_t kMaxDepth = 8;

constexpr std::array<std::string_view, 16> kErrorNames = {
    "Io",
    "Busy",
    "InvalidState",
    "MissingState",
    "InvalidRequest",
    "WrongStore",
    "UnknownClient",
    "ExpiredLease",
    "TooManyClients",
    "OutOfOrder",
    "Superseded",
    "SequenceConflict",
    "StaleGeneration",
    "Exhausted",
    "Faulted",
    "ExternalChange",
};

bool lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Compact JSON output in the order the file layout fixes.
class Writer {
 public:
  void raw(std::string_view text) { out_.append(text); }
  void key(std::string_view name) {
    string(name);
    out_.push_back(':');
  }
  void string(std::string_view text) { json::append_string(out_, text); }
  void optional_string(const std::optional<std::string>& text) {
    if (text)
      string(*text);
    else
      out_.append("null");
  }
  void boolean(bool value) { out_.append(value ? "true" : "false"); }
  template <typename Integer>
  void integer(Integer value) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
  }
  // Shortest round-trip form, always with a fraction or an exponent so it reads as a float.
  void floating(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::size_t exponent = text.find('e');
    if (exponent == std::string_view::npos) {
      out_.append(text);
      if (text.find('.') == std::string_view::npos)
        out_.append(".0");
      return;
    }
    // 1e-07 is written 1e-7, 1e+20 as 1e20.
    out_.append(text.substr(0, exponent + 1));
    std::string_view power = text.substr(exponent + 1);
    if (power.starts_with('-')) {
      out_.push_back('-');
      power.remove_prefix(1);
    } else if (power.starts_with('+')) {
      power.remove_prefix(1);
    }
    while (power.size() > 1 && power.front() == '0')
      power.remove_prefix(1);
    out_.append(power);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

void write_version(Writer& w, const Version& version) {
  w.raw("{");
  w.key("store_id");
  w.string(version.store_id);
  w.raw(",");
  w.key("generation");
  w.integer(version.generation);
  w.raw(",");
  w.key("revision");
  w.integer(version.revision);
  w.raw("}");
}

void write_entry(Writer& w, const prefs::LearnedWord& entry) {
  w.raw("{");
  w.key("raw");
  w.string(entry.raw);
  w.raw(",");
  w.key("keys");
  w.string(entry.keys);
  w.raw(",");
  w.key("korean");
  w.boolean(entry.korean);
  w.raw(",");
  w.key("sequence");
  w.integer(entry.sequence);
  w.raw(",");
  w.key("context");
  w.string(entry.context);
  w.raw(",");
  w.key("korean_weight");
  w.floating(entry.korean_weight);
  w.raw(",");
  w.key("english_weight");
  w.floating(entry.english_weight);
  w.raw("}");
}

void write_client(Writer& w, const Client& client) {
  w.raw("{");
  w.key("id");
  w.string(client.id);
  w.raw(",");
  w.key("lease_revision");
  w.integer(client.lease_revision);
  w.raw(",");
  w.key("sequence");
  w.integer(client.sequence);
  w.raw(",");
  w.key("fingerprint");
  w.optional_string(client.fingerprint);
  w.raw(",");
  w.key("committed_revision");
  w.integer(client.committed_revision);
  w.raw(",");
  w.key("changed");
  w.boolean(client.changed);
  if (client.lifetime != LeaseLifetime::Unmanaged) {
    w.raw(",");
    w.key("lifetime");
    w.string(name(client.lifetime));
  }
  w.raw("}");
}

void write_fence(Writer& w, const Fence& fence) {
  w.raw("{");
  w.key("generation");
  w.integer(fence.generation);
  w.raw(",");
  w.key("word");
  w.optional_string(fence.word);
  w.raw("}");
}

template <typename Item, typename Write>
void write_list(Writer& w, const std::vector<Item>& items, Write write) {
  w.raw("[");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      w.raw(",");
    write(w, items[i]);
  }
  w.raw("]");
}

std::string encode_body(const State& state) {
  Writer w;
  w.raw("{");
  w.key("version");
  write_version(w, state.version);
  w.raw(",");
  w.key("entries");
  write_list(w, state.entries, write_entry);
  w.raw(",");
  w.key("clients");
  write_list(w, state.clients, write_client);
  w.raw(",");
  w.key("fences");
  write_list(w, state.fences, write_fence);
  w.raw("}");
  return w.take();
}

// Readers of the document; false on any defect.

using json::Member;
using json::Value;

constexpr Member kVersionMembers[] = {{"store_id"}, {"generation"}, {"revision"}};
constexpr Member kEntryMembers[] = {{"raw"},     {"keys"},          {"korean"},        {"sequence"},
                                    {"context"}, {"korean_weight"}, {"english_weight"}};
constexpr Member kClientMembers[] = {
    {"id"},      {"lease_revision"},       {"sequence"}, {"fingerprint", true}, {"committed_revision"},
    {"changed"}, {"lifetime", true, true},
};
constexpr Member kFenceMembers[] = {{"generation"}, {"word", true}};
constexpr Member kStateMembers[] = {{"version"}, {"entries"}, {"clients"}, {"fences"}};

bool read_version(const Value& value, Version& out) {
  auto f = json::fields(value, kVersionMembers);
  return f && json::read((*f)[0], out.store_id) && json::read((*f)[1], out.generation) &&
         json::read((*f)[2], out.revision);
}

bool read_entry(const Value& value, prefs::LearnedWord& out) {
  auto f = json::fields(value, kEntryMembers);
  return f && json::read((*f)[0], out.raw) && json::read((*f)[1], out.keys) &&
         json::read((*f)[2], out.korean) && json::read((*f)[3], out.sequence) &&
         json::read((*f)[4], out.context) && json::read((*f)[5], out.korean_weight) &&
         json::read((*f)[6], out.english_weight);
}

// `with_lifetime` tells whether the client carried a lifetime at all.
bool read_client(const Value& value, Client& out, bool& with_lifetime) {
  auto f = json::fields(value, kClientMembers);
  if (!f || !json::read((*f)[0], out.id) || !json::read((*f)[1], out.lease_revision) ||
      !json::read((*f)[2], out.sequence) || !json::read((*f)[3], out.fingerprint) ||
      !json::read((*f)[4], out.committed_revision) || !json::read((*f)[5], out.changed))
    return false;
  with_lifetime = (*f)[6] != nullptr;
  if (!with_lifetime) {
    out.lifetime = LeaseLifetime::Unmanaged;
    return true;
  }
  std::string lifetime;
  if (!json::read((*f)[6], lifetime))
    return false;
  if (lifetime == name(LeaseLifetime::Unmanaged))
    out.lifetime = LeaseLifetime::Unmanaged;
  else if (lifetime == name(LeaseLifetime::WindowsMutexV1))
    out.lifetime = LeaseLifetime::WindowsMutexV1;
  else
    return false;
  return true;
}

bool read_fence(const Value& value, Fence& out) {
  auto f = json::fields(value, kFenceMembers);
  return f && json::read((*f)[0], out.generation) && json::read((*f)[1], out.word);
}

template <typename Item, typename Read>
bool read_list(const Value* value, std::vector<Item>& out, std::size_t limit, Read read) {
  if (!value || !value->is_array() || value->size() > limit)
    return false;
  out.resize(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    if (!read((*value)[i], out[i]))
      return false;
  }
  return true;
}

// Reads the document; `lifetimes` tells whether any client carried a lifetime.
bool read_state(const Value& value, State& out, bool& lifetimes) {
  auto f = json::fields(value, kStateMembers);
  if (!f || !(*f)[0] || !read_version(*(*f)[0], out.version))
    return false;
  // The limits are checked again by validation; here they only bound the work.
  lifetimes = false;
  auto client = [&](const Value& item, Client& c) {
    bool with_lifetime = false;
    if (!read_client(item, c, with_lifetime))
      return false;
    lifetimes = lifetimes || with_lifetime;
    return true;
  };
  return read_list((*f)[1], out.entries, kMaxEntries, read_entry) &&
         read_list((*f)[2], out.clients, kMaxClients, client) &&
         read_list((*f)[3], out.fences, kMaxFences, read_fence);
}

bool storable_weight(double weight) {
  return std::isfinite(weight) && !(weight < 0.0) && !(weight > kMaxWeight);
}

bool fences_sound(std::uint64_t generation, const std::vector<Fence>& fences) {
  if (fences.size() > kMaxFences)
    return false;
  std::uint64_t expected = std::min<std::uint64_t>(generation - 1, kMaxFences);
  if (fences.size() != expected)
    return false;
  const std::uint64_t first = generation - fences.size() + 1;
  for (std::size_t i = 0; i < fences.size(); ++i) {
    if (fences[i].generation != first + i)
      return false;
    if (fences[i].word && !valid_hex_digest(*fences[i].word))
      return false;
  }
  return true;
}

}  // namespace

std::string_view name(Error error) {
  return kErrorNames[static_cast<std::size_t>(error)];
}

std::string to_string(Error error) {
  return "learning store: " + std::string(name(error));
}

std::ostream& operator<<(std::ostream& out, Error error) {
  return out << to_string(error);
}

std::string_view name(LeaseLifetime lifetime) {
  return lifetime == LeaseLifetime::WindowsMutexV1 ? "windows_mutex_v1" : "unmanaged";
}

bool valid_id(std::string_view text) {
  if (text.size() != 32)
    return false;
  bool nonzero = false;
  for (char c : text) {
    if (!lower_hex(c))
      return false;
    nonzero = nonzero || c != '0';
  }
  return nonzero;
}

bool valid_hex_digest(std::string_view text) {
  if (text.size() != 64)
    return false;
  for (char c : text) {
    if (!lower_hex(c))
      return false;
  }
  return true;
}

std::string hex(std::span<const std::uint8_t, 32> digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

Result<std::string> word_fingerprint(std::string_view raw, std::string_view keys) {
  auto word = prefs::normalize(raw, keys);
  if (!word)
    return Error::InvalidRequest;
  return digest::sha256_hex(word->word_key);
}

std::ostream& operator<<(std::ostream& out, const Version& version) {
  return out << "Version { store_id: " << version.store_id << ", generation: " << version.generation
             << ", revision: " << version.revision << " }";
}

std::ostream& operator<<(std::ostream& out, const State& state) {
  return out << "State { version: " << state.version << ", entry_count: " << state.entries.size()
             << ", client_count: " << state.clients.size() << " }";
}

Status State::validate() const {
  constexpr Error kInvalid = Error::InvalidState;
  if (!valid_id(version.store_id))
    return kInvalid;
  if (version.generation < 1 || version.generation > version.revision)
    return kInvalid;
  if (entries.size() > kMaxEntries || clients.size() > kMaxClients || fences.size() > kMaxFences)
    return kInvalid;
  if (!fences_sound(version.generation, fences))
    return kInvalid;

  std::set<std::string> seen;
  std::int64_t previous = 0;
  for (const prefs::LearnedWord& entry : entries) {
    auto word = prefs::normalize(entry.raw, entry.keys);
    if (!word || word->raw != entry.raw || word->keys != entry.keys)
      return kInvalid;
    if (!prefs::valid_context(entry.context))
      return kInvalid;
    if (entry.sequence <= previous)
      return kInvalid;
    previous = entry.sequence;
    if (!seen.insert(prefs::entry_key(entry.raw, entry.keys, entry.context)).second)
      return kInvalid;
    if (!storable_weight(entry.korean_weight) || !storable_weight(entry.english_weight))
      return kInvalid;
    if (entry.korean_weight + entry.english_weight == 0.0)
      return kInvalid;
  }

  std::set<std::string_view> ids;
  for (const Client& client : clients) {
    if (!valid_id(client.id) || !ids.insert(client.id).second)
      return kInvalid;
    if (client.lease_revision < 1)
      return kInvalid;
    if (client.committed_revision < client.lease_revision || client.committed_revision > version.revision)
      return kInvalid;
    if (client.sequence > client.committed_revision - client.lease_revision)
      return kInvalid;
    if (client.sequence > 0) {
      if (!client.fingerprint || !valid_hex_digest(*client.fingerprint))
        return kInvalid;
    } else if (client.fingerprint || client.committed_revision != client.lease_revision || client.changed) {
      return kInvalid;
    }
  }
  return {};
}

Status State::fence(std::optional<std::string> word) {
  if (version.generation == kLast)
    return Error::Exhausted;
  ++version.generation;
  if (!word) {
    for (Fence& earlier : fences)
      earlier.word.reset();
  }
  const bool full = fences.size() >= kMaxFences;
  fences.push_back(Fence{version.generation, std::move(word)});
  if (full)
    fences.erase(fences.begin());
  return {};
}

Result<std::optional<std::string>> read_blob(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT)
      return Error::Io;
  } else if (!S_ISREG(info.st_mode)) {
    return Error::InvalidState;
  }

  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.get() < 0) {
    if (errno == ENOENT)
      return std::optional<std::string>();
    if (errno == ELOOP)
      return Error::InvalidState;  // became a symbolic link since the look
    return Error::Io;
  }
  if (::fstat(file.get(), &info) != 0)
    return Error::Io;
  if (!S_ISREG(info.st_mode))
    return Error::InvalidState;

  std::string bytes;
  bytes.resize(kMaxFileBytes + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return Error::Io;
    }
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxFileBytes)
    return Error::InvalidState;
  bytes.resize(filled);
  return std::optional<std::string>(std::move(bytes));
}

Result<State> decode_state(std::string_view bytes) {
  constexpr Error kInvalid = Error::InvalidState;
  if (bytes.size() > kMaxFileBytes)
    return kInvalid;
  bool format1;
  if (bytes.starts_with(kFormat1Header))
    format1 = true;
  else if (bytes.starts_with(kFormat2Header))
    format1 = false;
  else
    return kInvalid;
  bytes.remove_prefix(kFormat1Header.size());

  if (bytes.size() < 65 || bytes[64] != '\n')
    return kInvalid;
  std::string_view digest_line = bytes.substr(0, 64);
  if (!valid_hex_digest(digest_line))
    return kInvalid;
  std::string_view body = bytes.substr(65);
  if (digest::sha256_hex(body) != digest_line)
    return kInvalid;

  auto document = json::parse(body, kMaxDepth);
  if (!document)
    return kInvalid;
  State state;
  bool lifetimes = false;
  if (!read_state(*document, state, lifetimes))
    return kInvalid;
  if (format1) {
    // The top level must be the object form, and no client may carry a lifetime in either form.
    if (!document->is_object() || lifetimes)
      return kInvalid;
    auto clients = document->find("clients");
    if (clients == document->end() || !clients->is_array())
      return kInvalid;
  }
  if (auto valid = state.validate(); !valid)
    return valid.error();
  return state;
}

Result<std::string> encode_state(const State& state) {
  bool format2 = false;
  for (const Client& client : state.clients)
    format2 = format2 || client.lifetime == LeaseLifetime::WindowsMutexV1;
  std::string body = encode_body(state);
  std::string file;
  file.reserve(kFormat1Header.size() + 65 + body.size());
  file.append(format2 ? kFormat2Header : kFormat1Header);
  file.append(digest::sha256_hex(body));
  file.push_back('\n');
  file.append(body);
  if (file.size() > kMaxFileBytes)
    return Error::InvalidState;
  return file;
}

}  // namespace gareum::learning

// Hashing of the engine's records: every field in declaration order mixed into one value.
#include "records.h"

#include <string_view>

namespace gareum::engine {
namespace {

// Folds a record's fields one after another into a single running seed, so each hash_value() below
// is a chain of calls ending in value(). The order of the fields counts, and so does how often a
// value appears. Records whose listed fields are equal hash alike within one run of the program;
// std::hash does not promise the same numbers in another run, so they are not for storing.
class Hasher {
 public:
  // Takes std::string fields through their conversion to a view. A bare char pointer would pick
  // the bool overload instead, because that conversion ranks higher.
  Hasher& operator()(std::string_view text) { return mix(std::hash<std::string_view>{}(text)); }
  Hasher& operator()(bool flag) { return mix(flag ? 1 : 0); }
  Hasher& operator()(std::uint32_t number) { return mix(number); }
  Hasher& operator()(std::uint64_t number) { return mix(static_cast<std::size_t>(number)); }
  template <class Element>
  Hasher& operator()(const std::vector<Element>& list) {
    // The length goes in first to keep neighbouring lists apart: {"a"} then {} mixes 1, a, 0,
    // while {} then {"a"} mixes 0, 1, a.
    mix(list.size());
    for (const Element& element : list)
      (*this)(element);
    return *this;
  }
  Hasher& operator()(const SyncPeer& peer) { return mix(hash_value(peer)); }

  std::size_t value() const { return seed_; }

 private:
  Hasher& mix(std::size_t value) {
    // The old seed is shifted into the new one, which makes the order matter. Unsigned arithmetic
    // wraps, so overflow is harmless, and a zero or false field still changes the seed.
    seed_ ^= value + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
    return *this;
  }

  std::size_t seed_ = 0;
};

}  // namespace

std::size_t hash_value(const KeyResult& r) {
  return Hasher()(r.commit)(r.marked)(r.handled)(r.alternative)(r.uncertain)(r.reason)(r.label)(r.confidence)(
             r.korean)(r.learned)(r.failed)(r.lookback_old)(r.lookback_new)
      .value();
}

std::size_t hash_value(const AutocorrectCounts& r) {
  return Hasher()(r.spelling)(r.loanword)(r.optional)(r.user)(r.english).value();
}

std::size_t hash_value(const DictionaryInfo& r) {
  return Hasher()(r.keep)(r.convert)(r.fixes)(r.nofix)(r.rejected).value();
}

std::size_t hash_value(const ImportResult& r) {
  return Hasher()(r.words)(r.keep)(r.convert)(r.settings)(r.error).value();
}

std::size_t hash_value(const LearnedItem& r) {
  return Hasher()(r.raw)(r.keys)(r.hangul)(r.korean)(r.contexts).value();
}

std::size_t hash_value(const Reconversion& r) {
  return Hasher()(r.old)(r.new_).value();
}

std::size_t hash_value(const SyncCandidate& r) {
  return Hasher()(r.label)(r.path).value();
}

// Also reached from SyncOutcome: its peers list goes through the vector overload, which hashes
// each peer with this function and mixes in the result.
std::size_t hash_value(const SyncPeer& r) {
  return Hasher()(r.device)(r.label)(r.platform)(r.written).value();
}

std::size_t hash_value(const SyncOutcome& r) {
  return Hasher()(r.exported)(r.imported_words)(r.removed_words)(r.imported_keep)(r.imported_convert)(
             r.imported_settings)(r.skipped_files)(r.peers)(r.keep)(r.convert)(r.settings)(r.error)
      .value();
}

std::size_t hash_value(const TextCountInfo& r) {
  return Hasher()(r.with_spaces)(r.without_spaces)(r.words)(r.lines)(r.utf8_bytes)(r.legacy_bytes)(
             r.hangul_syllables)
      .value();
}

std::size_t hash_value(const UsageFix& r) {
  return Hasher()(r.start)(r.end)(r.replacement)(r.label).value();
}

}  // namespace gareum::engine

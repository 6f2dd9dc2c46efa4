// Recent results of pure functions of a text, kept per thread, so repeated questions on one word are cheap.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::memo {

// A number that names one immutable table; a copy is another table and gets a number of its own.
class Identity {
 public:
  Identity() : value_(next()) {}
  Identity(const Identity&) : value_(next()) {}
  Identity& operator=(const Identity&) {
    value_ = next();
    return *this;
  }
  std::uint64_t value() const { return value_; }

 private:
  static std::uint64_t next() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
  }
  std::uint64_t value_;
};

// The last `Size` results, each under the table that produced it and the text it was asked about.
template <class Value, std::size_t Size = 8>
class Recent {
 public:
  const Value* find(std::uint64_t owner, std::string_view key) const {
    for (const Entry& entry : entries_)
      if (entry.owner != 0 && entry.owner == owner && entry.key == key)
        return &entry.value;
    return nullptr;
  }

  // Keeps a result in place of the oldest one; the slot's text buffer is reused.
  const Value& keep(std::uint64_t owner, std::string_view key, Value value) {
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % Size;
    entry.owner = owner;
    entry.key.assign(key);
    entry.value = std::move(value);
    return entry.value;
  }

 private:
  struct Entry {
    std::uint64_t owner = 0;  // 0 is never an identity: the slot is empty
    std::string key;
    Value value{};
  };
  std::array<Entry, Size> entries_{};
  std::size_t next_ = 0;
};

// Results for the prefixes of one word, indexed by prefix length. Asked about a new word, it keeps
// the results of the prefixes the two words share: the word typed so far grows a key at a time.
template <class Value>
class Prefixes {
 public:
  // `owners` name the tables and settings the results depend on (0 for none).
  void follow(const std::array<std::uint64_t, 3>& owners, std::u16string_view word) {
    if (owners != owners_) {
      owners_ = owners;
      word_.clear();
      values_.clear();
    }
    std::size_t same = 0;
    while (same < word_.size() && same < word.size() && word_[same] == word[same])
      ++same;
    if (values_.size() > same + 1)
      values_.resize(same + 1);
    word_.assign(word);
  }
  // The result for the prefix of `length` units, empty until it is kept.
  std::optional<Value>& at(std::size_t length) {
    if (values_.size() <= length)
      values_.resize(length + 1);
    return values_[length];
  }

 private:
  std::array<std::uint64_t, 3> owners_{};
  std::u16string word_;
  std::vector<std::optional<Value>> values_;
};

}  // namespace gareum::memo

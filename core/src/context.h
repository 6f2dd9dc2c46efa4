// Context key model: order-4 Witten-Bell key models of Korean 2-set keys and English letters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "memo.h"

namespace gareum::context {

// Key codes: a..z 1..26, R E Q T W O P 27..33, word end 34, word start 35.
constexpr std::uint8_t kWordEnd = 34;
constexpr std::uint8_t kWordStart = 35;
constexpr std::uint64_t kRoot = 1;
std::optional<std::uint8_t> key_code(char key);

// Open-addressing map from a non-zero 64-bit id to a value; ids are never 0.
template <class Value>
class IdMap {
 public:
  const Value* find(std::uint64_t id) const {
    if (slots_.empty())
      return nullptr;
    for (std::size_t i = slot(id);; i = (i + 1) & mask_) {
      if (slots_[i].id == id)
        return &slots_[i].value;
      if (slots_[i].id == 0)
        return nullptr;
    }
  }
  bool contains(std::uint64_t id) const { return find(id) != nullptr; }
  void insert_or_assign(std::uint64_t id, const Value& value) {
    if ((size_ + 1) * 2 > slots_.size())
      grow();
    for (std::size_t i = slot(id);; i = (i + 1) & mask_) {
      if (slots_[i].id == id) {
        slots_[i].value = value;
        return;
      }
      if (slots_[i].id == 0) {
        slots_[i] = {id, value};
        ++size_;
        return;
      }
    }
  }
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t id = 0;
    Value value{};
  };
  std::size_t slot(std::uint64_t id) const { return (id * 0x9E3779B97F4A7C15ull) >> shift_; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    std::size_t capacity = old.empty() ? 64 : old.size() * 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    size_ = 0;
    for (const Slot& s : old)
      if (s.id != 0)
        insert_or_assign(s.id, s.value);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

struct ContextCount {
  std::uint64_t total = 0;
  std::uint32_t types = 0;
};

struct SideModel {
  IdMap<std::uint32_t> counts;   // n-gram id -> count
  IdMap<ContextCount> contexts;  // context id -> total and distinct followers
};

struct KeyboardModel {
  std::array<SideModel, 2> models;  // 0 English, 1 Korean
  unsigned order = 0;
  std::array<double, 2> prefix_thresholds{};  // 0 English, 1 Korean
  memo::Identity identity;                    // names this model in the per-thread memory of margins

  // The embedded model, built on first use; a corrupt one throws EngineFault and stays unbuilt.
  static const KeyboardModel& shared();
  // Reads the model text (already unpacked); throws EngineFault on any fault.
  static KeyboardModel parse(std::string_view text);

  // P(code | history) on one side; the history holds codes, oldest first.
  double probability(int side, std::span<const std::uint8_t> history, std::uint8_t code) const;
  // log10 Korean minus English of a key text of 1..64 keys; none outside the alphabet.
  std::optional<double> margin(std::string_view keys, bool with_end) const;
};

}  // namespace gareum::context

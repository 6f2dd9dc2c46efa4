// Context key model: order-4 Witten-Bell key models of Korean 2-set keys and English letters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memo.h"
#include "resources.h"

namespace gareum::context {

// Key codes: a..z 1..26, R E Q T W O P 27..33, word end 34, word start 35.
constexpr std::uint8_t kWordEnd = 34;
constexpr std::uint8_t kWordStart = 35;
constexpr std::uint64_t kRoot = 1;
std::optional<std::uint8_t> key_code(char key);

// Map from a 64-bit id to a value, its slots the map's own or a table image's.
template <class Value>
using IdMap = resources::FlatMap<std::uint64_t, Value>;

struct ContextCount {
  std::uint64_t total = 0;
  std::uint32_t types = 0;
  std::uint32_t unused = 0;  // no padding: an image holds these bytes as they are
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
  // The model as a table image, and back: the image's tables are used in place.
  std::string image() const;
  static KeyboardModel from_image(std::string_view image);

  // P(code | history) on one side; the history holds codes, oldest first.
  double probability(int side, std::span<const std::uint8_t> history, std::uint8_t code) const;
  // log10 Korean minus English of a key text of 1..64 keys; none outside the alphabet.
  std::optional<double> margin(std::string_view keys, bool with_end) const;
};

}  // namespace gareum::context

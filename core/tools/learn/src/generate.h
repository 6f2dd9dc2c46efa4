// Candidate generation from the training documents, and the validation of the generated set on the
// held-out documents and the development guard words.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset.h"
#include "split.h"
#include "state.h"

namespace gareum_learn::generate {

inline constexpr std::size_t kMaxGenerated = 256;

// One proposed word, fields named after the candidate fields they fill.
struct Generated {
  std::string word;
  std::string keys;
  std::vector<std::string> conflicts;            // other lower-cased words typed with the same keys
  std::map<std::string, std::uint32_t> support;  // source id to examples
  std::uint32_t examples = 0;
  std::uint32_t documents = 0;
  std::uint32_t days = 0;
  std::string kind;  // "keep" or "convert"
};

struct Validation {
  std::vector<state::Dev> devs;  // one per generated candidate, in its order
  std::uint32_t unattributed = 0;
  std::uint32_t validation_words = 0;
  std::uint32_t guard_words = 0;
};

// The text an engine shows for a key text.
using Reader = std::function<std::string(std::string_view keys)>;

template <class Engine>
Reader reader(const Engine& engine) {
  return [&engine](std::string_view keys) { return engine.decide(keys).text; };
}

// Asked every few milliseconds of work; true ends the work at once, without a result.
using Stop = std::function<bool()>;

// Words with repeated evidence on two days or more that the user has not decided for and that the
// baseline gets wrong; most examples first, at most kMaxGenerated. Nothing when `stop` ended it.
std::optional<std::vector<Generated>> generate(const split::TrainView& view,
                                               const Reader& baseline,
                                               const Stop& stop);
std::vector<Generated> generate(const split::TrainView& view, const Reader& baseline);

// What installing every candidate at once wins and loses on the validation words and the guard
// words. Nothing when `stop` ended it.
std::optional<Validation> validate(const std::vector<Generated>& generated,
                                   std::span<const split::DocIn> validation,
                                   std::span<const split::GuardWord> guards,
                                   const Reader& baseline,
                                   const Reader& development,
                                   const Stop& stop);
Validation validate(const std::vector<Generated>& generated,
                    std::span<const split::DocIn> validation,
                    std::span<const split::GuardWord> guards,
                    const Reader& baseline,
                    const Reader& development);

// The dictionary entry of a candidate: its sources are the ones that support it.
asset::Entry entry(std::string_view kind,
                   std::string_view word,
                   const std::map<std::string, std::uint32_t>& support);
asset::Entry entry(const Generated& generated);

}  // namespace gareum_learn::generate

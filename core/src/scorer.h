// Language scorer: Korean syllable bigrams against English letter bigrams for one typed piece.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "memo.h"
#include "resources.h"

namespace gareum::scorer {

// The two embedded models, log10 throughout; built once per process and shared by all scorers.
struct LanguageModel {
  static constexpr char16_t kStart = u'^';
  static constexpr char16_t kEnd = u'$';

  resources::FlatMap<char16_t, double> unigrams;
  resources::FlatMap<char16_t, double> backoffs;
  // Keyed by previous * 65536 + next.
  resources::FlatMap<std::uint32_t, double> bigrams;
  // Row 0 is the word start, rows 1..26 the letters; columns 0..25 the letters, 26 the word end.
  std::array<std::array<double, 27>, 27> english{};
  double floor = -8.268;
  memo::Identity identity;  // names these tables in the scorers' per-thread memory

  // The embedded model; a corrupt one throws EngineFault and stays unbuilt.
  static const std::shared_ptr<const LanguageModel>& shared();
  // Reads the Korean model text (already unpacked) and the English table text.
  static LanguageModel parse(std::string_view korean_text, std::string_view english_text);
  // The models as a table image, and back: the image's tables are used in place.
  std::string image() const;
  static LanguageModel from_image(std::string_view image);

  double transition(char16_t previous, char16_t next) const;
};

struct Score {
  std::string reading;
  double margin = 0.0;  // Korean minus English, before lean and bias
  bool korean = false;
  bool english = false;
  bool checked = false;
  bool leaned = false;
  bool biased = false;
};

using EnglishCheck = std::function<bool(std::string_view)>;

class LanguageScorer {
 public:
  explicit LanguageScorer(EnglishCheck english_check = {});
  LanguageScorer(std::shared_ptr<const LanguageModel> model, EnglishCheck english_check);

  // `lean`: 0 leans English, 2 adds nothing, anything else leans Korean.
  Score score(std::string_view english_text, std::string_view keys, std::uint8_t lean) const;
  std::pair<std::string, double> korean(std::string_view keys) const;
  double english(std::string_view text) const;
  double syllable_log10(char16_t syllable) const;

  double korean_threshold() const { return korean_threshold_; }
  double english_threshold() const { return english_threshold_; }
  double bias() const { return bias_; }
  void configure(double korean, double english);
  void set_bias(double value);
  // Names the model, the English check and the settings; renewed when a setting changes.
  std::uint64_t identity() const { return identity_.value(); }

  const LanguageModel& model() const { return *model_; }

 private:
  bool checked(std::string_view text) const;

  std::shared_ptr<const LanguageModel> model_;
  EnglishCheck english_check_;
  double korean_threshold_ = 2.0;
  double english_threshold_ = 2.0;
  double bias_ = 0.0;
  memo::Identity identity_;
};

// `hangul::compose` of 2-set keys, remembered per thread for the last few key texts: the detector asks
// for the reading of the word being typed many times per key.
std::string reading(std::string_view keys);

struct Preset {
  std::string name;
  double korean = 2.0;
  double english = 2.0;
};

// "conservative", "aggressive", or "balanced" for anything else.
Preset preset_thresholds(std::string_view name);

}  // namespace gareum::scorer

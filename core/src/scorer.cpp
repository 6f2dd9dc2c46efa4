// Language scorer: model readers, the Korean and English log values and the decision bands.
#include "scorer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "fault.h"
#include "hangul.h"
#include "resources.h"
#include "unicode.h"

// Judges whether typed keys were meant as Korean or English by comparing two sums of log10 values.
// The Korean side composes the keys into a reading and adds syllable transitions; the English side
// adds letter-pair values from a table. score subtracts one sum from the other, applies lean and
// bias where the margin is undecided, and compares the result with the two thresholds. The model
// is built once per process, from an image if the program has one and otherwise from the embedded
// texts. Results are remembered per thread under an identity together with the text, so repeated
// scoring of a word stays cheap.
GAREUM_EMBEDDED(ko_syllable_lm_txt_gz)
GAREUM_EMBEDDED(en_letter_bigrams_txt)
GAREUM_TABLE_IMAGE(language_model_image)

namespace gareum::scorer {
namespace {

// log10 of 1/2, the back-off weight used for a previous unit that has none in the model.
constexpr double kHalfLog10 = -0.30103;
constexpr double kEndFallback = -1.0969;
constexpr double kCheckedBonus = 1.5;
constexpr double kLean = 1.5;

std::string_view trim_ascii(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

double number(std::string_view field) {
  std::string_view text = trim_ascii(field);
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field has to be used up: "1.5x" is refused, not read as 1.5.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw EngineFault("model value is a number");
  return value;
}

std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // Running one step past the last character adds the final field too. Neighbouring separators
  // give empty fields, so "a  b" has three.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == separator) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// Unlike split, treats a run of blanks as one separator and yields no empty fields.
std::vector<std::string_view> split_whitespace(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > start)
      fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Takes "U symbol value backoff" and "B pair value" lines. Lines of another shape are skipped, but
// a field that should be a number and isn't throws. A repeated key keeps the last value.
void read_korean(LanguageModel& model, std::string_view text) {
  for (std::string_view line : resources::read_lines(text)) {
    if (line.starts_with("#floor ")) {
      model.floor = number(line.substr(7));
      continue;
    }
    // The length test also drops empty lines, on which front() below would be undefined.
    if (line.starts_with('#') || unicode::utf16_length(line) <= 3)
      continue;
    auto fields = split(line, ' ');
    if (line.front() == 'U') {
      if (fields.size() != 4)
        continue;
      std::u16string symbol = unicode::to_utf16(fields[1]);
      // The maps are keyed by a single UTF-16 unit, so a symbol that needs a surrogate pair is
      // left out.
      if (symbol.size() != 1)
        continue;
      model.unigrams.insert_or_assign(symbol[0], number(fields[2]));
      model.backoffs.insert_or_assign(symbol[0], number(fields[3]));
    } else if (line.front() == 'B') {
      if (fields.size() != 3)
        continue;
      std::u16string pair = unicode::to_utf16(fields[1]);
      if (pair.size() != 2)
        continue;
      // The first unit fills the high 16 bits and the second the low: U+AC00 then U+B098 gives
      // 0xAC00B098. transition builds its key the same way.
      model.bigrams.insert_or_assign(std::uint32_t{pair[0]} << 16 | pair[1], number(fields[2]));
    }
  }
}

void read_english(LanguageModel& model, std::string_view text) {
  for (std::string_view line : resources::read_lines(text)) {
    if (line.empty() || line.front() == '#')
      continue;
    auto fields = split_whitespace(line);
    // A row is its label and 27 values: the next letter a to z in columns 0 to 25, the end of the
    // word in column 26.
    if (fields.size() != 28)
      continue;
    char symbol = fields[0].front();
    std::size_t row;
    if (symbol == '^')
      row = 0;
    else if (symbol >= 'a' && symbol <= 'z')
      row = 1 + static_cast<std::size_t>(symbol - 'a');
    else
      continue;
    for (std::size_t column = 0; column < 27; ++column)
      model.english[row][column] = number(fields[column + 1]);
  }
}

bool all_upper(std::u16string_view units) {
  // An empty text counts as all upper case, so the caller tests the length itself.
  for (char16_t unit : units)
    if (!unicode::is_upper(unit))
      return false;
  return true;
}

resources::Lazy<LanguageModel> MODEL;

}  // namespace

LanguageModel LanguageModel::parse(std::string_view korean_text, std::string_view english_text) {
  LanguageModel model;
  read_korean(model, korean_text);
  read_english(model, english_text);
  if (model.unigrams.empty() || model.bigrams.empty())
    throw EngineFault("Korean language model empty.");
  return model;
}

constexpr std::string_view kImageMagic = "Gareum language model image 1";

// The items carry no names, so from_image must read them in exactly this order. A change of layout
// needs a new kImageMagic for older images to be refused.
std::string LanguageModel::image() const {
  resources::ImageWriter image(kImageMagic);
  unigrams.write(image);
  backoffs.write(image);
  bigrams.write(image);
  image.put(english);
  image.put(floor);
  return image.take();
}

LanguageModel LanguageModel::from_image(std::string_view bytes) {
  resources::ImageReader image(bytes, kImageMagic);
  LanguageModel model;
  // The maps view the image's bytes, which therefore must outlive the model.
  model.unigrams = resources::FlatMap<char16_t, double>::read(image);
  model.backoffs = resources::FlatMap<char16_t, double>::read(image);
  model.bigrams = resources::FlatMap<std::uint32_t, double>::read(image);
  model.english = image.get<decltype(model.english)>();
  model.floor = image.get<double>();
  image.finish();
  if (model.unigrams.empty() || model.bigrams.empty())
    throw EngineFault("Korean language model empty.");
  return model;
}

const std::shared_ptr<const LanguageModel>& LanguageModel::shared() {
  return MODEL.get([] {
    // The image made at build time from the same texts, when the program has it.
    if (std::optional<std::string_view> image = image_language_model_image())
      return std::make_shared<const LanguageModel>(from_image(*image));
    return std::make_shared<const LanguageModel>(
        parse(resources::gunzip(embedded_ko_syllable_lm_txt_gz()), embedded_en_letter_bigrams_txt()));
  });
}

// A pair seen in the model gives its value directly. Otherwise the previous unit's back-off weight
// is added to the next unit's own value, a product of probabilities in logs. With neither known,
// ending a reading costs -0.30103 - 1.0969 = -1.39793.
double LanguageModel::transition(char16_t previous, char16_t next) const {
  if (const double* found = bigrams.find(std::uint32_t{previous} << 16 | next))
    return *found;
  const double* weight = backoffs.find(previous);
  double sum = weight != nullptr ? *weight : kHalfLog10;
  if (const double* unigram = unigrams.find(next))
    return sum + *unigram;
  return sum + (next == kEnd ? kEndFallback : floor);
}

LanguageScorer::LanguageScorer(EnglishCheck english_check)
    : LanguageScorer(LanguageModel::shared(), std::move(english_check)) {}

LanguageScorer::LanguageScorer(std::shared_ptr<const LanguageModel> model, EnglishCheck english_check)
    : model_(std::move(model)), english_check_(std::move(english_check)) {}

std::string reading(std::string_view keys) {
  // Short key texts are cheaper composed again than looked up.
  constexpr std::size_t kRememberedKeys = 8;
  constexpr std::uint64_t kDubeolsik = 1;
  if (keys.size() < kRememberedKeys)
    return hangul::compose(keys);
  thread_local memo::Recent<std::string> recent;
  if (const std::string* known = recent.find(kDubeolsik, keys))
    return *known;
  return recent.keep(kDubeolsik, keys, hangul::compose(keys));
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] std::pair<std::string, double> LanguageScorer::korean(std::string_view keys) const {
  // The detector scores the same word several times per key.
  thread_local memo::Recent<std::pair<std::string, double>> recent;
  // Scorers with different models can share a thread and so this cache, which is why the model's
  // identity is part of the key.
  if (const auto* known = recent.find(model_->identity.value(), keys))
    return *known;
  std::string reading = scorer::reading(keys);
  char16_t previous = LanguageModel::kStart;
  double sum = 0.0;
  auto add = [&](char16_t unit) {
    // Anything but a whole syllable, such as a stray jamo or a Latin letter, costs one more than
    // the floor, yet still becomes the previous unit for the next transition.
    if (hangul::is_syllable(unit))
      sum += model_->transition(previous, unit);
    else
      sum += model_->floor - 1.0;
    previous = unit;
  };
  // A reading holds ASCII and three-byte Hangul, decoded here; from the first other character (an
  // overlong form or a surrogate among them) the general conversion takes over.
  std::size_t done = 0;
  while (done < reading.size()) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(reading[at]); };
    if (byte(done) < 0x80) {
      add(byte(done++));
    } else if ((byte(done) & 0xF0) == 0xE0 && done + 2 < reading.size() && (byte(done + 1) & 0xC0) == 0x80 &&
               (byte(done + 2) & 0xC0) == 0x80 && ((byte(done) & 0x0F) != 0 || byte(done + 1) >= 0xA0) &&
               (byte(done) != 0xED || byte(done + 1) < 0xA0)) {
      // The bytes EA B0 80 give 0xA000 | 0x0C00 | 0 = U+AC00.
      add(static_cast<char16_t>((byte(done) & 0x0F) << 12 | (byte(done + 1) & 0x3F) << 6 |
                                (byte(done + 2) & 0x3F)));
      done += 3;
    } else {
      break;
    }
  }
  for (char16_t unit : unicode::to_utf16(std::string_view(reading).substr(done)))
    add(unit);
  // The end is scored as a transition too, so even an empty reading gets a value, from start
  // straight to end.
  sum += model_->transition(previous, LanguageModel::kEnd);
  return recent.keep(model_->identity.value(), keys, {std::move(reading), sum});
}

[[gnu::hot]] double LanguageScorer::english(std::string_view text) const {
  thread_local memo::Recent<double> recent;
  if (const double* known = recent.find(model_->identity.value(), text))
    return *known;
  const auto& table = model_->english;
  std::size_t row = 0;
  double sum = 0.0;
  for (std::size_t pos = 0; pos < text.size();) {
    // Typed letters are ASCII: read and lower-cased in place.
    if (auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
      ++pos;
      char lower =
          byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte);
      if (lower >= 'a' && lower <= 'z') {
        std::size_t letter = static_cast<std::size_t>(lower - 'a');
        // row remembers the letter before: "it" adds table[0][8], table[9][19] and, at the end,
        // table[20][26].
        sum += table[row][letter];
        row = letter + 1;
      } else {
        // A character that isn't a letter costs a fixed 4 and the next letter counts as the start
        // of a word; no end-of-word value is added for the one broken off.
        sum += -4.0;
        row = 0;
      }
      continue;
    }
    char32_t c = unicode::next(text, pos);
    // Characters past the BMP are two UTF-16 units, each outside a-z.
    if (c > 0xFFFF) {
      // Twice the 4 charged for one unit that isn't a letter.
      sum += -8.0;
      row = 0;
      continue;
    }
    char16_t lower = unicode::to_lower(static_cast<char16_t>(c));
    if (lower >= u'a' && lower <= u'z') {
      std::size_t letter = lower - u'a';
      sum += table[row][letter];
      row = letter + 1;
    } else {
      sum += -4.0;
      row = 0;
    }
  }
  return recent.keep(model_->identity.value(), text, sum + table[row][26]);
}

// The answer depends on this scorer's own check, so it is remembered under identity_ and not the
// model's. Call it only when english_check_ is set, as score does.
bool LanguageScorer::checked(std::string_view text) const {
  thread_local memo::Recent<bool> recent;
  if (const bool* known = recent.find(identity_.value(), text))
    return *known;
  return recent.keep(identity_.value(), text, english_check_(text));
}

double LanguageScorer::syllable_log10(char16_t syllable) const {
  const double* found = model_->unigrams.find(syllable);
  return found != nullptr ? *found : model_->floor;
}

[[gnu::hot]] Score LanguageScorer::score(std::string_view english_text,
                                         std::string_view keys,
                                         std::uint8_t lean) const {
  Score result;
  auto [reading, korean_value] = korean(keys);
  result.reading = std::move(reading);
  double english_value = english(english_text);
  if (english_check_ && checked(english_text)) {
    english_value += kCheckedBonus;
    result.checked = true;
  }
  // Positive favours Korean, negative English. The field keeps this raw difference; lean and bias
  // change only the copy m below.
  result.margin = korean_value - english_value;

  // Typed letters are ASCII, whose capitals are A-Z: the first lower letter settles it.
  if (english_text == keys &&
      !(english_text.size() >= 2 && static_cast<unsigned char>(english_text[0]) < 0x80 &&
        !(english_text[0] >= 'A' && english_text[0] <= 'Z'))) {
    std::u16string units = unicode::to_utf16(english_text);
    // Two or more capitals typed as they stand, such as "USA", are English whatever the margin,
    // and neither lean nor bias is applied.
    if (units.size() >= 2 && all_upper(units)) {
      result.english = true;
      return result;
    }
  }

  double m = result.margin;
  bool leaned = false;
  bool biased = false;
  // Lean and bias act only between the thresholds, so they can't overturn a clear margin. With
  // both at 2, a margin of 1 becomes 2.5 and Korean under lean 1, -0.5 and still open under lean
  // 0, and stays 1 under lean 2.
  if (m > -english_threshold_ && m < korean_threshold_) {
    if (lean == 0) {
      m -= kLean;
      leaned = true;
    } else if (lean != 2) {
      m += kLean;
      leaned = true;
    }
    if (bias_ != 0.0) {
      m += bias_;
      biased = true;
    }
  }
  if (m >= korean_threshold_) {
    result.korean = true;
  } else if (m <= -english_threshold_) {
    result.english = true;
  } else {
    return result;
  }
  // Set only for a decided result, and they say that an adjustment was applied, not that it
  // changed the outcome.
  result.leaned = leaned;
  result.biased = biased;
  return result;
}

// A floor of 0.5 on both thresholds keeps an undecided band around zero, so no margin can meet
// both conditions in score.
void LanguageScorer::configure(double korean, double english) {
  // NaN fails the comparison and is raised too.
  korean_threshold_ = korean >= 0.5 ? korean : 0.5;
  english_threshold_ = english >= 0.5 ? english : 0.5;
  identity_ = memo::Identity();
}

void LanguageScorer::set_bias(double value) {
  // The finite test comes first because clamp would let NaN through. With a limit of 1 the bias
  // can weaken a lean of 1.5 but not cancel it.
  bias_ = std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
  identity_ = memo::Identity();
}

// Surrounding white space and letter case don't matter, so " Aggressive " gives 1.5 for both
// thresholds. An unknown or empty name falls back to balanced instead of failing.
Preset preset_thresholds(std::string_view name) {
  std::u32string chars = unicode::to_utf32(name);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && u_isUWhiteSpace(static_cast<UChar32>(chars[begin])))
    ++begin;
  while (end > begin && u_isUWhiteSpace(static_cast<UChar32>(chars[end - 1])))
    --end;
  std::string lowered = unicode::lower_str(unicode::from_utf32(chars.substr(begin, end - begin)));
  if (lowered == "conservative")
    return {"conservative", 3.0, 3.0};
  if (lowered == "aggressive")
    return {"aggressive", 1.5, 1.5};
  return {"balanced", 2.0, 2.0};
}

}  // namespace gareum::scorer

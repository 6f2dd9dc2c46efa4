// Korean and English within one word: endings after English, English after Korean, units and counters.
#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "memo.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

constexpr std::string_view kEnglishEnding = "영어 단어 + 조사·어미";
constexpr std::string_view kEnglishKorean = "영어 단어 + 한국어 단어";
constexpr std::string_view kUnlistedName = "모르는 영어 이름 + 조사";
constexpr std::string_view kKoreanEnglish = "한국어 단어 + 영어 단어";
constexpr std::string_view kUnitAlone = "숫자 뒤 영문 단위 유지";
constexpr std::string_view kUnitEnding = "숫자 뒤 영문 단위 + 조사·어미";
constexpr std::string_view kCounter = "숫자 뒤 단위·조사";

// Longer units first, so that "ms" is never read as "m" and a rest.
constexpr std::string_view kUnits[] = {"MHz", "kHz", "Hz", "km", "cm", "mm", "kg", "mg", "mL", "ml", "ms",
                                       "GB",  "MB",  "KB", "TB", "px", "pt", "m",  "g",  "L",  "l",  "s"};

// 하다-forms that are never a stray syllable and an ending.
constexpr std::string_view kHadaForms[] = {
    "하다", "하는", "하고",   "하면",   "하며",   "해줘",   "해요",     "해도",     "하지",     "했고",
    "했다", "하기", "합니다", "했어요", "하였다", "하도록", "했습니다", "해주세요", "합니다만", "하겠습니다"};

// Particles that never follow an unlisted name.
constexpr std::string_view kNoNameParticles[] = {"가", "도", "만", "는"};

std::size_t length16(std::string_view text) {
  return unicode::utf16_length(text);
}

static_assert(std::size(kUnits) == 22);
static_assert(std::size(kHadaForms) == 20);

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] std::optional<Decision> Detector::english_with_ending(std::u16string_view raw,
                                                                   std::u16string_view keys) const {
  // A stem and an ending take three units at least.
  if (raw.size() < 3)
    return std::nullopt;
  const Shared& s = *shared_;
  std::string raw_text = str(raw);
  if (s.is_english(raw_text) || s.english_words.contains(unicode::lower_str(raw_text)))
    return std::nullopt;
  std::size_t n = raw.size(), m = keys.size();
  // The keys after a split, looked up as text: views of the keys converted once, which are ASCII but
  // for odd input (then each is converted on its own).
  const std::string keys_text = str(keys);
  std::string converted;
  auto keys_from = [&](std::size_t at) -> std::string_view {
    if (keys_text.size() == m)
      return std::string_view(keys_text).substr(at);
    converted = str(keys.substr(at));
    return converted;
  };

  // Computed on first need: the whole keys compose and read as Korean.
  std::optional<bool> whole_word;
  auto whole_word_test = [&] {
    if (!whole_word)
      whole_word = syllables(keys) && scorer_.score(raw_text, keys_text, lean(Hint::none)).korean;
    return *whole_word;
  };
  auto korean_reading = [&](std::u16string_view text, std::u16string_view text_keys) {
    return scorer_.score(str(text), str(text_keys), lean(Hint::none));
  };
  // Only the last few keys can be an ending or a particle; longer rests are never looked up.
  const std::size_t longest_ending = key_bounds(s).endings, longest_particle = key_bounds(s).particles;
  // A stray syllable before an ending, after a stem of `length` units.
  auto stray_syllable = [&](std::size_t length) {
    std::string rest = syllables(keys.substr(length)).value_or("");
    if (in_list(kHadaForms, rest) || core_listed(s, rest))
      return false;
    // Only the last few keys can be an ending.
    std::size_t first = std::max(length + 1, m > longest_ending ? m - longest_ending : 0);
    for (std::size_t b = first; b + 1 <= n && b < m; ++b) {
      if (!s.endings.contains(keys_from(b)))
        continue;
      auto one = syllables(keys.substr(length, b - length));
      if (!one || length16(*one) != 1 || core_listed(s, *one))
        continue;
      if (!korean_reading(keys.substr(length, b - length), keys.substr(length, b - length)).korean)
        return true;
    }
    return false;
  };

  Capitals capitals(raw);
  if (n >= 3) {
    // Stems are prefixes: where the letters end, where the first real capital is, and from where
    // the typed text and the keys agree are found once.
    std::size_t letters_end = 0;
    while (letters_end < n && ascii_letter(raw[letters_end]))
      ++letters_end;
    std::size_t first_capital = 0;
    while (first_capital < n && !real_capital(raw[first_capital]))
      ++first_capital;
    std::size_t same_from = n;
    while (m == n && same_from > 0 && raw[same_from - 1] == keys[same_from - 1])
      --same_from;
    // Stems are prefixes of the word typed so far: their English test is kept from key to key.
    thread_local memo::Prefixes<bool> heads;
    heads.follow({s.identity.value(), 0, 0}, raw);
    auto english_stem = [&](std::size_t length) {
      std::optional<bool>& known = heads.at(length);
      if (!known)
        known = s.english_head(raw.substr(0, length));
      return *known;
    };
    for (std::size_t length = std::min({n - 1, m, letters_end}); length >= 2; --length) {
      // Every condition of a stem must hold; the cheap ones are tested first.
      std::u16string_view stem = raw.substr(0, length);
      if (capitals.beyond_english(s, 0, length))
        continue;
      bool capital = first_capital < length;
      auto ending = m - length <= longest_ending ? s.endings.find(keys_from(length)) : s.endings.end();
      if (ending != s.endings.end()) {
        if (!english_stem(length))
          continue;
        if (!capital && whole_word_test())
          continue;
        std::string stem_text = str(stem);
        if (ending->second == "나" && !capital && !s.is_english(stem_text))
          continue;
        return Decision(stem_text + ending->second, raw_text, true, kEnglishEnding, Confidence::Known);
      }
      if (n - length < 4 || m != n || length < same_from)
        continue;
      // The tests of one split all have to hold; the ones shared by every split come first.
      if (whole_word_test() || !english_stem(length))
        continue;
      std::u16string_view rest = raw.substr(length);
      auto h = syllables(rest);
      if (!h || length16(*h) < 2)
        continue;
      std::string stem_text = str(stem);
      bool technical = developer(s, stem_text) || s.tail_heads.contains(unicode::lower_str(stem_text));
      if (length <= 3 && !technical && !s.is_english(stem_text))
        continue;
      if (stray_syllable(length))
        continue;
      std::string rest_text = str(rest);
      if (s.is_english(rest_text) || s.english_words.contains(unicode::lower_str(rest_text)))
        continue;
      if (!korean_reading(rest, keys.substr(length)).korean)
        continue;
      return Decision(stem_text + *h, raw_text, true, kEnglishKorean, Confidence::Pattern);
    }
  }

  if (raw != keys || n < 5)
    return std::nullopt;
  for (std::size_t length = n - 2; length >= 3; --length) {
    if (n - length > longest_particle)
      continue;
    std::string_view tail = keys_from(length);
    const std::string* particle = nullptr;
    for (const auto& [particle_keys, word] : s.particles)
      if (particle_keys == tail) {
        particle = &word;
        break;
      }
    if (!particle || in_list(kNoNameParticles, *particle))
      continue;
    // A name that composes, or that does not read English, never needs the Korean-head search.
    std::u16string_view name = raw.substr(0, length);
    if (syllables(name) || !korean_reading(name, name).english)
      continue;
    bool korean_head = false;
    for (std::size_t j = 4; j + 3 <= length && !korean_head; ++j) {
      auto head = syllables(raw.substr(0, j));
      if (!head || length16(*head) < 2 || !korean_reading(raw.substr(0, j), raw.substr(0, j)).korean)
        continue;
      for (std::size_t k = 3; k <= length - j && !korean_head; ++k)
        korean_head = !capitals.beyond_english(s, j, j + k) && s.english_head(raw.substr(j, k));
    }
    if (!korean_head)
      return Decision(str(name) + *particle, raw_text, true, kUnlistedName, Confidence::Pattern);
  }
  return std::nullopt;
}

[[gnu::hot]] std::optional<Decision> Detector::korean_then_english(std::u16string_view raw,
                                                                   std::u16string_view keys) const {
  const Shared& s = *shared_;
  std::size_t n = raw.size();
  if (raw != keys || n < 6)
    return std::nullopt;
  std::string raw_text = str(raw);
  if (syllables(keys) || s.is_english(raw_text) || s.english_words.contains(unicode::lower_str(raw_text)))
    return std::nullopt;
  // The English part runs to the end of the word, so it starts after the last unit that is no letter.
  std::size_t letters_from = n;
  while (letters_from > 0 && ascii_letter(raw[letters_from - 1]))
    --letters_from;
  // The Korean heads are prefixes of the word typed so far: their tests are kept from key to key,
  // the cheap ones at once and the score only once the English part has passed.
  struct Head {
    std::optional<std::string> syllables;  // none: the head failed
    bool scored = false;
  };
  thread_local memo::Prefixes<Head> heads;
  heads.follow({s.identity.value(), scorer_.identity(), 0}, raw);
  // A head longer than every listed word passes only as an identifier, so it must hold the word's
  // last piece, and that piece must be English.
  std::size_t last_piece = n;
  Shared::identifier_split(raw, [&](std::size_t start, std::size_t end) {
    if (end == n)
      last_piece = start;
    return true;
  });
  bool last_english = last_piece < n && s.is_english(str(raw.substr(last_piece)));
  for (std::size_t i = std::max<std::size_t>(2, letters_from); i + 2 <= n; ++i) {
    std::u16string_view english = raw.substr(i);
    if (n - i > s.longest_head && !(last_english && i < last_piece))
      continue;
    std::optional<Head>& known = heads.at(i);
    if (!known) {
      known.emplace();
      auto h = syllables(raw.substr(0, i));
      if (h && length16(*h) >= 2) {
        std::string head = str(raw.substr(0, i));
        if (!s.is_english(head) && !s.english_words.contains(unicode::lower_str(head)))
          known->syllables = std::move(h);
      }
    }
    if (!known->syllables || !s.english_head(english))
      continue;
    if (!known->scored) {
      known->scored = true;
      std::string head = str(raw.substr(0, i));
      if (!scorer_.score(head, head, lean(Hint::none)).korean)
        known->syllables.reset();
    }
    if (!known->syllables)
      continue;
    return Decision(*known->syllables + str(english), raw_text, true, kKoreanEnglish, Confidence::Pattern);
  }
  return std::nullopt;
}

std::optional<Decision> Detector::numeric_unit(std::string_view text) const {
  for (std::string_view unit : kUnits) {
    if (!text.starts_with(unit))
      continue;
    if (text.size() == unit.size())
      return Decision(std::string(text), composed(text), false, kUnitAlone, Confidence::Known);
    auto ending = shared_->endings.find(text.substr(unit.size()));
    if (ending != shared_->endings.end())
      return Decision(std::string(unit) + ending->second, std::string(text), true, kUnitEnding,
                      Confidence::Known);
  }
  return std::nullopt;
}

std::optional<Decision> Detector::counter_after_number(std::string_view raw, std::string_view keys) const {
  Edges edges = split_edges(raw);
  if (raw != keys || edges.core.empty())
    return std::nullopt;
  if (!all_of(edges.core, ascii_letter) || has_real_capital(edges.core))
    return std::nullopt;
  if (edges.core.size() > 3 && shared_->known_english(edges.core))
    return std::nullopt;
  auto h = syllables(edges.core);
  if (!h || !shared_->counter_tail_in(*h, shared_->extended_counters))
    return std::nullopt;
  return Decision(std::string(edges.lead) + *h + std::string(edges.trail), std::string(raw), true, kCounter,
                  Confidence::Pattern);
}

bool Detector::vowel_slip(std::u16string_view typed, std::u16string_view variant) const {
  auto slipped = syllables(variant);
  if (!slipped)
    return false;
  auto as_typed = syllables(typed);
  if (!as_typed)
    return true;
  if (listed_word(*as_typed))
    return false;
  std::u16string a = u16(*as_typed), b = u16(*slipped);
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && scorer_.syllable_log10(b[i]) - scorer_.syllable_log10(a[i]) < 3.0)
      return false;
  return true;
}

bool Detector::listed_word(std::string_view word) const {
  return core_listed(*shared_, word);
}

bool Detector::listed_korean(std::string_view keys) const {
  auto h = syllables(keys);
  return h && (core_listed(*shared_, *h) || shared_->context_korean.contains(*h) || *h == "양");
}

}  // namespace gareum::detector

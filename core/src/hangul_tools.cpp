// Romanization, numbers read in Korean and text counts.
#include "hangul_tools.h"

#include <unicode/uchar.h>

#include <array>
#include <vector>

#include "hangul.h"
#include "unicode.h"

namespace gareum::hangul_tools {
namespace {

using hangul::is_syllable;

// ---------------------------------------------------------------------------------------------
// Romanization tables, in Unicode's jamo order.

enum Initial : int8_t {
  kGiyeok = 0,
  kNieun = 2,
  kDigeut = 3,
  kRieul = 5,
  kMieum = 6,
  kIeung = 11,
  kJieut = 12,
  kChieut = 14,
  kKieuk = 15,
  kTieut = 16,
  kHieut = 18,
};
constexpr int8_t kNoInitial = -1;

// Final indices differ from initial ones for the same consonant: ㄷ is 3 in Initial and 7 here, so
// the two must not be compared with each other.
enum Final : int8_t {
  kFinalNieunHieut = 6,
  kFinalDigeut = 7,
  kFinalRieulHieut = 15,
  kFinalIeung = 21,
  kFinalTieut = 25,
  kFinalHieut = 27,
};
constexpr int kMedialI = 20;

// ㅇ is silent at the start of a syllable and has an empty entry. The "r" for ㄹ applies at the
// start of a run; later in a run romanize_run chooses between "r" and "l".
constexpr std::string_view kInitialRoman[19] = {"g",  "kk", "n", "d",  "tt", "r", "m", "b", "pp", "s",
                                                "ss", "",   "j", "jj", "ch", "k", "t", "p", "h"};
constexpr std::string_view kMedialRoman[21] = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo",
                                               "ye", "o",  "wa", "wae", "oe", "yo", "u",
                                               "wo", "we", "wi", "yu",  "eu", "ui", "i"};

// The order must match kSoundRoman, which romanize_run indexes with the enumerator's value.
enum class Sound : int8_t { none, k, n, t, l, m, p, ng };
constexpr std::string_view kSoundRoman[] = {"", "k", "n", "t", "l", "m", "p", "ng"};

// The sound of a final with no change from its neighbour: ㅅ (19) is heard as t and ㄺ (9) as k.
constexpr Sound kFinalSound[28] = {
    Sound::none, Sound::k,  Sound::k, Sound::k, Sound::n, Sound::n, Sound::n, Sound::t, Sound::l, Sound::k,
    Sound::m,    Sound::l,  Sound::l, Sound::l, Sound::p, Sound::l, Sound::m, Sound::p, Sound::p, Sound::t,
    Sound::t,    Sound::ng, Sound::t, Sound::t, Sound::k, Sound::t, Sound::p, Sound::t,
};

// Before a syllable starting with silent ㅇ: the final that stays and the initial it gives on.
struct Liaison {
  int8_t kept_final;
  int8_t moved_initial;  // kNoInitial: the next initial stays ㅇ
};
// Indexed by final. ㄺ has {8, 0}, so in 닭이 the ㄹ stays and ㄱ moves on, giving "dalgi"; ㅎ has {0,
// kNoInitial} and disappears, so 좋아 gives "joa".
constexpr Liaison kLiaison[28] = {
    {0, kNoInitial},  {0, 0},          {0, 1},          {1, 9},
    {0, 2},           {4, 12},         {4, kNoInitial},  // - ㄱ ㄲ ㄳ ㄴ ㄵ ㄶ
    {0, 3},           {0, 5},          {8, 0},          {8, 6},
    {8, 7},           {8, 9},          {8, 16},  // ㄷ ㄹ ㄺ ㄻ ㄼ ㄽ ㄾ
    {8, 17},          {8, kNoInitial}, {0, 6},          {0, 7},
    {17, 9},          {0, 9},          {0, 10},  // ㄿ ㅀ ㅁ ㅂ ㅄ ㅅ ㅆ
    {21, kNoInitial}, {0, 12},         {0, 14},         {0, 15},
    {0, 16},          {0, 17},         {0, kNoInitial},  // ㅇ ㅈ ㅊ ㅋ ㅌ ㅍ ㅎ
};

// After ㄶ ㅀ ㅎ, a plain ㄱ ㄷ ㅈ becomes aspirated.
struct Aspiration {
  int8_t plain;
  int8_t aspirated;
};
constexpr Aspiration kAspirations[] = {{kGiyeok, kKieuk}, {kDigeut, kTieut}, {kJieut, kChieut}};

constexpr std::string_view kDoubleSurnames[] = {"남궁", "황보", "제갈", "선우", "독고",
                                                "사공", "서문", "동방", "어금", "망절"};

// How one syllable will be written. It starts from the written letters, and change_sounds then
// adjusts it.
struct Slot {
  int initial;
  int medial;
  Sound sound;
  // Writes the initial as "l" whatever `initial` holds; set for ㄴ or ㄹ next to an l sound.
  bool l_mark = false;
};

// The sound changes across the boundary between syllable h and h + 1.
void change_sounds(Slot& left, Slot& right, int final_, int written_initial, int medial) {
  if (written_initial == kIeung) {
    // ㄷ or ㅌ before 이 turns into ㅈ or ㅊ, as 같이 gives "gachi". This has to come before the general
    // rule, which would move the consonant over unchanged.
    if (medial == kMedialI && (final_ == kFinalDigeut || final_ == kFinalTieut)) {
      right.initial = final_ == kFinalDigeut ? kJieut : kChieut;
      left.sound = Sound::none;
      return;
    }
    Liaison liaison = kLiaison[final_];
    if (liaison.moved_initial != kNoInitial)
      right.initial = liaison.moved_initial;
    left.sound = kFinalSound[liaison.kept_final];
    return;
  }
  // 종로 gives "jongno"; the ng itself stays.
  if (final_ == kFinalIeung && written_initial == kRieul) {
    right.initial = kNieun;
    return;
  }
  // If the next initial is none of the three plain ones, the loop changes nothing and the rules
  // below apply with the final's usual sound: 좋다 gives "jota" here, while 좋니 goes on to the t case
  // and gives "jonni".
  if (final_ == kFinalNieunHieut || final_ == kFinalRieulHieut || final_ == kFinalHieut) {
    for (Aspiration a : kAspirations) {
      if (a.plain == written_initial) {
        right.initial = a.aspirated;
        left.sound = final_ == kFinalNieunHieut   ? Sound::n
                     : final_ == kFinalRieulHieut ? Sound::l
                                                  : Sound::none;
        return;
      }
    }
  } else if (final_ == kFinalDigeut && written_initial == kHieut && medial == kMedialI) {
    // 굳히 gives "guchi": ㄷ and ㅎ merge into ㅊ and no final remains.
    right.initial = kChieut;
    left.sound = Sound::none;
    return;
  }
  bool nasal_next = written_initial == kNieun || written_initial == kMieum;
  // A final before ㄴ, ㅁ or ㄹ: 국물 gives "gungmul", 신라 "silla", 설날 "seollal", 담력 "damnyeok" and 합니다
  // "hamnida". The cases go by the sound of the final, so ㄱ, ㄲ and ㅋ share one.
  switch (kFinalSound[final_]) {
    case Sound::k:
      if (nasal_next || written_initial == kRieul)
        left.sound = Sound::ng;
      if (written_initial == kRieul)
        right.initial = kNieun;
      break;
    case Sound::n:
      if (written_initial == kRieul)
        left.sound = Sound::l, right.l_mark = true;
      break;
    case Sound::t:
      if (nasal_next)
        left.sound = Sound::n;
      break;
    case Sound::l:
      if (written_initial == kRieul || written_initial == kNieun)
        right.l_mark = true;
      break;
    case Sound::m:
      if (written_initial == kRieul)
        right.initial = kNieun;
      break;
    case Sound::p:
      if (nasal_next || written_initial == kRieul)
        left.sound = Sound::m;
      if (written_initial == kRieul)
        right.initial = kNieun;
      break;
    case Sound::none:
    case Sound::ng:
      break;
  }
}

// romanize_run uses these numbers as table indices without further checks, so this has to match
// the table sizes. A final of 0 is valid and means none.
bool valid_parts(const SyllableParts& parts) {
  return parts.initial >= 0 && parts.initial < 19 && parts.medial >= 0 && parts.medial < 21 &&
         parts.final_ >= 0 && parts.final_ < 28;
}

std::string romanize_word(const std::vector<SyllableParts>& word, std::string_view text, bool name) {
  if (!name || word.size() < 2)
    return capitalize(romanize_run(word.data(), word.size(), true));
  std::size_t surname = 1;
  // A two-syllable surname needs at least one more syllable for the given name: 남궁민 gives "Namgung
  // Min", but 남궁 alone is split after its first syllable.
  if (word.size() >= 3) {
    for (std::string_view double_surname : kDoubleSurnames)
      if (text.substr(0, double_surname.size()) == double_surname)
        surname = 2;
  }
  // Each syllable of the given name is a run of its own, so no sound passes between them and ㄹ is
  // written "r" even after an l.
  std::string given;
  for (std::size_t i = surname; i < word.size(); ++i)
    given += romanize_run(&word[i], 1, false);
  return capitalize(romanize_run(word.data(), surname, false)) + " " + capitalize(given);
}

// ---------------------------------------------------------------------------------------------
// Numbers.

constexpr std::string_view kDigitNames[10] = {"영", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
constexpr std::string_view kPlaceUnits[4] = {"천", "백", "십", ""};
constexpr std::string_view kGroupUnits[6] = {"", "만", "억", "조", "경", "해"};
// Six group units of four digits each; a longer number would index past kGroupUnits, so the two
// have to change together.
constexpr std::size_t kMaxDigits = 24;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_white(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// The scalar value that ends just before byte `end` (U+FFFD when the bytes there are ill-formed).
char32_t previous_char(std::string_view text, std::size_t end) {
  // Steps back over at most three continuation bytes to find the lead byte, so `end` must be at
  // least 1. If decoding from there does not stop exactly at `end`, the bytes are no whole
  // character.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    --start;
  std::size_t pos = start;
  char32_t c = unicode::next(text, pos);
  return pos == end ? c : unicode::kReplacement;
}

// A '-' just before byte `at` that starts the text or follows a non-alphanumeric character.
bool minus_before(std::string_view text, std::size_t at) {
  if (at == 0 || text[at - 1] != '-')
    return false;
  // The '-' in "3-5" follows a digit and is a hyphen, while in "-5" or " -5" it is a sign.
  return at == 1 || !u_isalnum(static_cast<UChar32>(previous_char(text, at - 1)));
}

}  // namespace

SyllableParts decompose(char32_t syllable) {
  if (!is_syllable(syllable))
    return {};
  // 588 is 21 medials times 28 finals. For 값 (U+AC12) the index is 18, which gives initial 0,
  // medial 0 and final 18.
  unsigned index = syllable - hangul::kSyllableFirst;
  return {static_cast<int>(index / 588), static_cast<int>(index % 588 / 28), static_cast<int>(index % 28)};
}

std::string romanize_run(const SyllableParts* syllables, std::size_t count, bool sound_changes) {
  // Parts outside the jamo orders are no syllable and are left out.
  std::vector<SyllableParts> run;
  run.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    if (valid_parts(syllables[i]))
      run.push_back(syllables[i]);
  std::vector<Slot> slots;
  slots.reserve(run.size());
  for (const SyllableParts& parts : run)
    slots.push_back({parts.initial, parts.medial, kFinalSound[parts.final_]});
  if (sound_changes) {
    // A boundary changes the sound of its left syllable and the initial of its right one, and
    // reads the letters as written, not the slots. So no boundary sees the outcome of another, and
    // their order does not matter.
    for (std::size_t h = 0; h + 1 < run.size(); ++h)
      if (run[h].final_)
        change_sounds(slots[h], slots[h + 1], run[h].final_, run[h + 1].initial, run[h + 1].medial);
  }
  std::string out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& slot = slots[i];
    if (i > 0 && slot.l_mark) {
      out += 'l';
    } else if (i > 0 && slot.initial == kRieul) {
      // Depends on the final sound of the previous syllable, so it also holds when sound changes
      // are off.
      out += slots[i - 1].sound == Sound::l ? "l" : "r";
    } else {
      out += kInitialRoman[slot.initial];
    }
    out += kMedialRoman[slot.medial];
    out += kSoundRoman[static_cast<int>(slot.sound)];
  }
  return out;
}

std::string capitalize(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string romanize(std::string_view text, bool name) {
  std::string out;
  std::vector<SyllableParts> word;
  std::size_t word_start = 0;
  std::size_t pos = 0;
  // A word is an unbroken run of syllables. It must be written before the character that ends it
  // is copied; its bytes are passed along for the surname comparison.
  auto end_word = [&](std::size_t end) {
    if (word.empty())
      return;
    out += romanize_word(word, text.substr(word_start, end - word_start), name);
    word.clear();
  };
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = unicode::next(text, pos);
    if (is_syllable(c)) {
      if (word.empty())
        word_start = start;
      word.push_back(decompose(c));
    } else {
      end_word(start);
      unicode::append(out, c);
    }
  }
  end_word(text.size());
  return out;
}

std::optional<std::string> korean_number(std::string_view digits, bool formal) {
  std::size_t begin = 0, end = digits.size();
  while (begin < end) {
    std::size_t pos = begin;
    if (!is_white(unicode::next(digits, pos)))
      break;
    begin = pos;
  }
  while (end > begin) {
    // Moves back to the start of the last character, since white space can take several bytes.
    // Ill-formed bytes stop the trimming and are then refused as non-digits.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(digits[start]) & 0xC0) == 0x80)
      --start;
    std::size_t pos = start;
    char32_t c = unicode::next(digits, pos);
    if (pos != end || !is_white(c))
      break;
    end = start;
  }
  std::string_view trimmed = digits.substr(begin, end - begin);
  if (trimmed.empty())
    return std::nullopt;

  std::string plain;
  std::size_t group = 0;
  bool first_group = true, grouped = trimmed.find(',') != std::string_view::npos;
  for (char c : trimmed) {
    if (c == ',') {
      // The first group may have one to three digits and the later ones exactly three: "1,234"
      // passes, "1234,567" and ",123" do not. The last group has no comma after it and is checked
      // after the loop.
      if (first_group ? (group < 1 || group > 3) : group != 3)
        return std::nullopt;
      first_group = false, group = 0;
    } else if (is_digit(c)) {
      plain += c, ++group;
    } else {
      return std::nullopt;
    }
  }
  if (grouped && group != 3)
    return std::nullopt;
  // Leading zeros still count towards this limit, as they are removed further down.
  if (plain.size() > kMaxDigits)
    return std::nullopt;

  std::size_t lead = plain.find_first_not_of('0');
  if (lead == std::string::npos)
    return std::string(kDigitNames[0]);
  plain.erase(0, lead);
  // Pad to whole groups of four so that each group reads 천 백 십 and ones.
  plain.insert(0, (4 - plain.size() % 4) % 4, '0');

  std::string out;
  std::size_t groups = plain.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    std::string_view four = std::string_view(plain).substr(g * 4, 4);
    // An empty group must not leave its unit behind: 100000000 is read 일억, without 만.
    if (four == "0000")
      continue;
    std::string part;
    for (int place = 0; place < 4; ++place) {
      int digit = four[place] - '0';
      if (!digit)
        continue;
      // Everyday reading drops the 일 before 천, 백 and 십, so 1100 is 천백; the formal one keeps it as
      // 일천일백. In the ones place the digit is named in both.
      if (digit != 1 || place == 3 || formal)
        part += kDigitNames[digit];
      part += kPlaceUnits[place];
    }
    std::size_t unit = groups - 1 - g;
    // 10000 is read 만, not 일만, in everyday reading. Only a group of exactly 1 is affected: 110000
    // stays 십일만. So 12345 gives "만 이천삼백사십오", and formally "일만이천삼백사십오".
    if (!formal && unit == 1 && part == kDigitNames[1])
      part.clear();
    part += kGroupUnits[unit];
    if (!out.empty() && !formal)
      out += ' ';
    out += part;
  }
  return out;
}

std::string numbers_to_korean(std::string_view text, bool formal) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_digit(text[pos])) {
      unicode::append(out, unicode::next(text, pos));
      continue;
    }
    std::size_t start = pos, integer_end = pos;
    // A comma belongs to the number only if a digit follows, so one that ends a clause stays in
    // the text. The full stop is treated the same way below.
    while (integer_end < text.size() &&
           (is_digit(text[integer_end]) ||
            (text[integer_end] == ',' && integer_end + 1 < text.size() && is_digit(text[integer_end + 1]))))
      ++integer_end;
    std::size_t end = integer_end;
    bool fraction = end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1]);
    if (fraction)
      for (++end; end < text.size() && is_digit(text[end]);)
        ++end;
    std::string_view number = text.substr(start, end - start);
    pos = end;

    if (formal && fraction) {
      out += number;
      continue;
    }
    auto reading = korean_number(text.substr(start, integer_end - start), formal);
    // A number that korean_number refuses, such as "1,23", is copied as typed together with its
    // fraction.
    if (!reading) {
      out += number;
      continue;
    }
    bool negative = minus_before(text, start);
    if (negative) {
      // The '-' was copied to `out` as the character just before this number, so it is the last
      // byte there. It is removed only now because a number left in digits keeps its sign.
      out.pop_back();
      out += "마이너스 ";
    }
    if (!formal || fraction || negative) {
      out += *reading;
      if (fraction) {
        out += " 점 ";
        // Digits after the point are read one by one: 3.14 gives "삼 점 일사".
        for (char digit : text.substr(integer_end + 1, end - integer_end - 1))
          out += kDigitNames[digit - '0'];
      }
      continue;
    }
    out += "일금 ";
    out += *reading;
    out += "원정";
    constexpr std::string_view won = "원", jeong = "정";
    // The wording above already ends in 원정, so a 원 or 원정 typed after the number is skipped:
    // "5000원" gives "일금 오천원정". At the end of the text substr gives an empty view, which matches
    // neither.
    if (text.substr(pos, won.size()) == won) {
      pos += won.size();
      if (text.substr(pos, jeong.size()) == jeong)
        pos += jeong.size();
    }
  }
  return out;
}

Counts count(std::string_view text) {
  Counts counts;
  bool in_word = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = unicode::next(text, pos);
    if (c == '\r' && pos < text.size() && text[pos] == '\n')
      continue;  // CR LF counts as its LF
    ++counts.with_spaces;
    bool white = is_white(c);
    if (!white) {
      ++counts.without_spaces;
      if (!in_word)
        ++counts.words;
    }
    in_word = !white;
    if (c == '\n')
      ++counts.lines;
    // Computed from the decoded character, not from the bytes read, so a CR LF pair adds a single
    // byte.
    counts.utf8_bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // LF counts as two bytes, like a CR LF pair, and so does each character beyond ASCII: "가나"
    // with an LF gives 6 here and 7 in UTF-8.
    counts.legacy_bytes += c == '\n' || c >= 0x80 ? 2 : 1;
    if (is_syllable(c))
      ++counts.hangul_syllables;
  }
  // Lines are the LFs plus one, so "a" with an LF after it adds two; empty text adds none.
  if (counts.with_spaces)
    ++counts.lines;
  return counts;
}

}  // namespace gareum::hangul_tools

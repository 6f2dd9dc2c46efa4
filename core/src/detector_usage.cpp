// Usage refinement of a streamed ASCII word: units, chat forms, capitals, one-syllable words and splits.
#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "detector_vocabulary.h"
#include "hangul.h"
#include "memo.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Takes a second look at a word that already has a decision and whose typed ASCII keys could be
// English, Korean or both. internal::refine_usage passes over settled decisions, builds a
// UsageRules object for the one word and replaces the decision only when decide() returns a new
// one. decide() first fills the fields that the rules share, then tries units, chat, counters,
// whole words, one-syllable words and splits in turn, and the first answer ends the search.
// Detector::short_word judges the one-syllable words with the syllable tables below.
constexpr std::string_view kUnits = "약어·단위 유지";
constexpr std::string_view kAcronym = "영문 약어 유지";
constexpr std::string_view kEnglishContext = "영어 문맥 · 원문 유지";
constexpr std::string_view kCounter = "숫자 뒤 단위·조사";
constexpr std::string_view kInitials = "대문자 표기 + 한국어";
constexpr std::string_view kWholeParticle = "전체 한국어 단어 + 조사 우선";
constexpr std::string_view kWholeStatistics = "전체 단어 통계 일치";
constexpr std::string_view kEverydayNoun = "한국어 일상 명사";
constexpr std::string_view kBothStatistics = "두 통계 일치 · 한국어 음절";
constexpr std::string_view kShortWord = "자주 쓰는 한 음절 낱말";
constexpr std::string_view kEnglishEnding = "영어 단어 + 조사·어미";
constexpr std::string_view kUnlistedName = "모르는 영어 이름 + 조사";
constexpr std::string_view kKoreanEnglish = "한국어 단어 + 영어 단어";
constexpr std::string_view kEnglishKorean = "영어 단어 + 한국어 단어";
// Compared by value with current_.reason and returned by none of the rules here, so a changed
// wording would silently stop the chat rule in decide() from matching.
constexpr std::string_view kChat = "한국어 채팅 표현";
constexpr std::string_view kShiftLate = "한국어 전체 단어 · Shift 지연 복구";
constexpr std::string_view kShiftEarly = "한국어 전체 단어 · Shift 선행 복구";

// Searched with the lower-cased tail and only after a number, so entries must be lower case: 5ML
// matches ml.
constexpr std::string_view kNumberUnits[] = {"kwh", "mah", "dpi", "fps", "cc", "bn", "mn", "kw",
                                             "nm",  "ml",  "mg",  "kb",  "mb", "gb", "tb", "cm",
                                             "mm",  "km",  "kg",  "hz",  "ms", "px", "pt"};

// One-syllable words without a final consonant.
constexpr std::string_view kOpenSyllables[] = {
    "수", "이", "때", "더", "또", "후", "데", "다", "게", "세", "제", "가", "채", "에", "네", "바", "로",
    "주", "개", "나", "고", "시", "거", "대", "서", "지", "차", "저", "자", "미", "배", "도", "소", "써",
    "구", "라", "타", "표", "사", "코", "비", "조", "모", "펴", "아", "요", "매", "키", "하", "계", "예"};

// One-syllable words with a final consonant.
constexpr std::string_view kClosedSyllables[] = {
    "한", "및", "할", "것", "잘", "등", "큰", "즉", "중", "볼", "본", "년", "몇", "안", "각", "곧",
    "좀", "알", "전", "뒤", "온", "약", "줄", "번", "첫", "왜", "꼭", "난", "일", "갈", "못", "말",
    "길", "함", "날", "뿐", "건", "옛", "듯", "쓴", "단", "살", "간", "만", "곳", "총", "김", "참",
    "늘", "들", "집", "둔", "먼", "장", "올", "넘", "별", "훈", "분", "돈", "긴", "양", "산", "밤",
    "글", "준", "맛", "인", "위", "물", "눈", "선", "걸", "점", "든", "쓸", "달", "책", "외", "앞",
    "맨", "낸", "꽤", "덜", "명", "돼", "빈", "낼", "찬", "연", "땅", "방", "반", "둘", "편", "당",
    "열", "막", "현", "판", "줘", "불", "법", "딸", "박", "군", "탄", "입", "봄", "백", "몸", "힘",
    "팔", "팀", "앱", "문", "꿈", "금", "회", "천", "억", "십", "순", "뭐", "딴", "딱", "질", "속",
    "설", "띤", "낮", "홈", "팩", "쪽", "진", "존", "싼", "손", "발", "땐", "겸", "핵", "통", "탈",
    "잔", "엔", "숲", "술", "성", "민", "목", "동", "남", "갱", "맵", "축", "봇"};

// Syllables that rule 8 refuses before closing punctuation, and that `short_word` treats apart.
constexpr std::string_view kContextSyllables[] = {"내", "두", "새", "그"};
constexpr std::u16string_view kLaughter = u"ㅋㅎㅠㅜ";

// Github passes; GitHub, github and an empty word do not. english_split_word() uses this to accept
// names that no list holds.
bool capitalised(std::string_view word) {
  return !word.empty() && ascii_upper(static_cast<unsigned char>(word[0])) &&
         all_of(word.substr(1), ascii_lower);
}

// A missing margin counts as a failure, whatever the bar.
bool at_least(std::optional<double> m, double bar) {
  return m && *m >= bar;
}

// The routing steps of the split rules.
enum class Step { a, b, c, d, e };

// What the split rules ask of an English prefix of the word; whether it is a developer's word is found
// on first need.
struct EnglishPrefix {
  std::string lower;
  bool technical = false;
  // No value means not asked yet; a stored false spares the lookup when the same prefix comes up
  // again.
  std::optional<bool> developer;
};

// Holds views and references to the caller's arguments, so it must not outlive them. Call
// applies() before decide(), because decide() counts on a tail of ASCII letters with nothing or a
// number before it. The private rules read fields that decide() fills, so they cannot run ahead of
// it.
class UsageRules {
 public:
  UsageRules(const Detector& detector,
             std::string_view raw,
             std::string_view keys,
             Hint hint,
             const LineRecord& line,
             const Decision& current)
      : d_(detector),
        s_(detector.shared()),
        raw_(raw),
        keys_(keys),
        hint_(hint),
        line_(line),
        current_(current) {
    edges_ = split_edges(raw);
    // Walks back over the trailing letters: 3.5kg gives head 3.5 and tail kg, github an empty
    // head, sha1 an empty tail. The tail is pure ASCII, so one offset fits both tail_ and units_,
    // which the split rules depend on.
    std::size_t letters = edges_.core.size();
    while (letters > 0 && ascii_letter(static_cast<unsigned char>(edges_.core[letters - 1])))
      --letters;
    head_ = edges_.core.substr(0, letters);
    tail_ = edges_.core.substr(letters);
  }

  bool applies() const {
    if (edges_.core.empty())
      return false;
    if (head_.empty())
      return true;
    // A head must be a number with its signs: 1,200 and 10~20 pass, a lone hyphen fails for want
    // of a digit, and k8 fails on its letter.
    return any_of(head_, ascii_digit) && !tail_.empty() && all_of(head_, [](char32_t c) {
             return ascii_digit(c) || std::u32string_view(U"%+,-./:~").find(c) != std::u32string_view::npos;
           });
  }

  // No value: the decision stays as it is.
  std::optional<Decision> decide() {
    units_ = u16(tail_);
    low_ = unicode::lower_str(tail_);
    capital_ = has_real_capital(tail_);
    syl_ = syllables(units_);
    // Zero when the keys do not spell whole syllables, so a test such as syl_length_ >= 2 also
    // proves that *syl_ can be read.
    syl_length_ = syl_ ? unicode::utf16_length(*syl_) : 0;
    same_ = current_.text == raw_;
    mixed_ = mixed(current_.text);
    english_tail_ = s_.known_english(tail_) || developer(s_, tail_);
    // An explicit hint wins. Without one only an English line becomes a hint; a Korean line stays
    // Hint::none and reaches one_syllable_word() as line context instead.
    effective_hint_ =
        hint_ != Hint::none ? hint_ : (line_.language == Hint::english ? Hint::english : Hint::none);

    // Units and technical abbreviations.
    if (s_.technical_english.contains(low_) || (!head_.empty() && in_list(kNumberUnits, low_))) {
      if (same_)
        return std::nullopt;
      // A converted unit goes back to the typed keys after a number, or when those keys spell no
      // whole syllables. Otherwise the Korean reading stands.
      if (!head_.empty() || !syl_)
        return english(kUnits, Confidence::Known);
      return std::nullopt;
    }
    // A chat expression typed while writing English.
    if (current_.korean && current_.reason == kChat) {
      std::string h = composed(tail_);
      if (!head_.empty() || capital_)
        return english(kAcronym, Confidence::Known);
      if (has_syllable(h) && s_.known_english(tail_))
        return english(kAcronym, Confidence::Known);
      std::u16string h16 = u16(h);
      // Under an explicit English hint, bare jamo go back to the typed keys unless all of them are
      // laughter letters: dz (ㅇㅋ) is restored, zz (ㅋㅋ) is left alone. An English line is not
      // enough, since this reads hint_ and not effective_hint_.
      if (hint_ == Hint::english && !has_syllable(h) && any_of(h16, [](char32_t c) {
            return kLaughter.find(static_cast<char16_t>(c)) == std::u16string_view::npos;
          }))
        return english(kEnglishContext, Confidence::Pattern);
      return std::nullopt;
    }
    // A number with a Korean counter.
    if (!head_.empty()) {
      // Turns 3ro into 3개. Tails of four keys or more must also not be known English words;
      // shorter ones skip that test.
      if (hint_ != Hint::english && syl_ && same_ && (units_.size() < 4 || !s_.known_english(tail_)) &&
          s_.counter_tail_in(*syl_, s_.extended_counters))
        return korean(*syl_, kCounter, Confidence::Pattern);
      // Words with a number in front stop here, so the rules below can treat tail_ as the whole
      // core.
      return std::nullopt;
    }
    if (auto initials = initials_with_ssi())
      return initials;
    // The current text is Hangul with letters left over, although the keys read as a whole spell
    // two syllables or more. A leftover run that is itself a core English word protects the mixed
    // reading.
    if (has_ascii_letter(current_.text) && current_.korean && mixed_ && !capital_ && syl_ &&
        !english_run(current_.text) && syl_length_ >= 2) {
      if (word_with_particle(*syl_))
        return korean(*syl_, kWholeParticle, Confidence::Pattern);
      // Without a plausible stem and particle, both the scorer's margin and a key margin of 6.0
      // are needed, twice the 3.0 that korean_part() asks for.
      if (d_.korean_margin(tail_, tail_) >= d_.scorer().korean_threshold() &&
          at_least(key_margin(d_, tail_, true), 6.0))
        return korean(*syl_, kWholeStatistics, Confidence::Pattern);
    }
    // The keys skan spell 나무. They are converted only when neither the hint, the line, a capital
    // nor a preceding symbol speaks against it.
    if (hint_ != Hint::english && same_ && !capital_ && !line_.after_symbol &&
        line_.language != Hint::english && syl_ == "나무")
      return korean(*syl_, kEverydayNoun, Confidence::Known);
    if (same_ && current_.confidence == Confidence::Uncertain && !capital_ && !english_tail_ &&
        syl_length_ >= 2 && d_.statistics_agree(tail_))
      return korean(*syl_, kBothStatistics, Confidence::Pattern);
    if (one_syllable_word())
      return korean(*syl_, kShortWord, Confidence::Pattern);
    return splits();
  }

 private:
  Decision english(std::string_view reason, Confidence confidence) const {
    return Decision(std::string(raw_), composed(keys_), false, reason, confidence);
  }
  // x replaces the tail alone. The lead, the number and the trailing punctuation are put back
  // around it, and the typed text becomes the other reading.
  Decision korean(std::string_view x, std::string_view reason, Confidence confidence) const {
    std::string text;
    text.append(edges_.lead).append(head_).append(x).append(edges_.trail);
    return Decision(std::move(text), std::string(raw_), true, reason, confidence);
  }

  // Finds initials followed by 씨, where the Shift for ㅆ makes the T look like one more initial. In
  // KSTl the capitals are KST; giving the T back leaves KS, and Tl spells 씨, so the result is KS씨.
  std::optional<Decision> initials_with_ssi() const {
    std::size_t c = 0;
    while (c < units_.size() && unicode::is_upper(units_[c]))
      ++c;
    // The count includes the T, so 2 to 4 capitals mean one to three initials, and at least one
    // letter must follow them.
    if (c < 2 || c > 4 || c >= units_.size() || units_[c - 1] != u'T')
      return std::nullopt;
    std::u16string_view after = std::u16string_view(units_).substr(c);
    // If the letters after the T spell syllables without it, the T may be a real initial, so the
    // rule withdraws.
    if (!all_of(after, ascii_lower) || syllables(after))
      return std::nullopt;
    auto s = syllables(std::u16string_view(units_).substr(c - 1));
    if (!s || !s->starts_with("씨"))
      return std::nullopt;
    std::string rest = s->substr(std::string_view("씨").size());
    bool long_form = false;
    // The form found by its keys is compared with the text itself, because the map holds a single
    // form for a key sequence and it may be a different one.
    if (auto found = s_.long_particles.find(hangul::to_keys(rest)); found != s_.long_particles.end())
      long_form = found->second == rest;
    if (!rest.empty() && !s_.ending_words.contains(rest) && !long_form)
      return std::nullopt;
    return korean(std::string(tail_.substr(0, c - 1)) + *s, kInitials, Confidence::Known);
  }

  // Checks length, position and punctuation, then leaves the vocabulary to Detector::short_word. A
  // true result implies that syl_ has a value, which decide() relies on when it reads it.
  bool one_syllable_word() const {
    if (!same_ || capital_ || (units_.size() != 2 && units_.size() != 3) || !syl_ || line_.after_symbol ||
        line_.search_field)
      return false;
    if (!all_of(edges_.lead, [](char32_t c) {
          return std::u32string_view(U"([{'*\"").find(c) != std::u32string_view::npos;
        }))
      return false;
    if (in_list(kContextSyllables, *syl_) && !edges_.trail.empty())
      return false;
    bool line_context = line_.after_text || line_.after_edit || line_.after_symbol || line_.search_field ||
                        line_.language != Hint::none;
    return d_.short_word(tail_, *syl_, effective_hint_, line_context, english_tail_,
                         current_.confidence != Confidence::Uncertain);
  }

  // Some maximal run of at least 4 ASCII letters is a core English word.
  bool english_run(std::string_view text) const {
    // Each run is looked up whole: in 한testing글 only testing is tried, not the test inside it.
    std::size_t i = 0;
    while (i < text.size()) {
      if (!ascii_letter(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < text.size() && ascii_letter(static_cast<unsigned char>(text[i])))
        ++i;
      if (i - start >= 4 && s_.english_keys.contains(unicode::fold_key(text.substr(start, i - start))))
        return true;
    }
    return false;
  }

  // Looks for a lone jamo before the last unit: 가ㄴ다 counts, 가나ㄷ does not, since a final jamo may
  // belong to a syllable still being typed. Trailing punctuation is cut first, or it would take
  // the last place and make that jamo count.
  bool inner_jamo(std::string_view text) const {
    while (!text.empty() && is_edge_punctuation(static_cast<unsigned char>(text.back())))
      text.remove_suffix(1);
    std::u16string units = u16(text);
    for (std::size_t i = 0; i + 1 < units.size(); ++i)
      if (is_lone_jamo(units[i]))
        return true;
    return false;
  }

  // On a log10 scale -5.0 stands for 1 in 100,000. Step e takes a rarer first syllable as a sign
  // against the Korean reading.
  bool rare_first_syllable(std::string_view word) const {
    std::u16string units = u16(word);
    return !units.empty() && d_.scorer().syllable_log10(units[0]) < -5.0;
  }

  // One particle with a plausible stem is enough, so the search goes on when a longer particle
  // fails. The size test keeps the stem from being empty.
  bool word_with_particle(std::string_view word) const {
    for (const auto& [keys, particle] : s_.particles) {
      if (word.size() <= particle.size() || !word.ends_with(particle))
        continue;
      std::string_view stem = word.substr(0, word.size() - particle.size());
      if (!particle_fits(stem, particle))
        continue;
      std::u16string stem16 = u16(stem);
      // A single syllable is judged by its frequency, longer stems by the word lists.
      if (stem16.size() == 1) {
        if (d_.scorer().syllable_log10(stem16[0]) >= -4.5)
          return true;
      } else if (s_.korean.contains(stem) || s_.korean_words.contains(stem) || s_.morphology.contains(stem)) {
        return true;
      }
    }
    return false;
  }

  // Judges the English side of a Korean-English split. Three letters must be in the stricter
  // lists; from four letters on, the wider word list or just a leading capital will do. In both
  // cases keys that spell syllables are refused and the scorer must agree.
  bool english_split_word(std::string_view w) const {
    // Past every listed length only a capitalised word can pass.
    if (w.size() < 3 || (w.size() > s_.longest_head && !capitalised(w)))
      return false;
    std::string lower = unicode::lower_str(w);
    bool word = s_.is_english(w) || developer(s_, w) || s_.technical_english.contains(lower) ||
                (w.size() != 3 && (s_.english_words.contains(lower) || capitalised(w)));
    return word && !syllables(w) && d_.scorer().score(w, w, lean(Hint::none)).english;
  }

  // The first k units start with a Korean part followed by an English head.
  bool korean_then_english_prefix(std::size_t k) const {
    // The loops below need four keys for the Korean part and three for the English head.
    if (k < 7)
      return false;
    std::u16string_view units = std::u16string_view(units_).substr(0, k);
    Capitals capitals(units);
    for (std::size_t i = 4; i + 3 <= k; ++i) {
      auto part = syllables(units.substr(0, i));
      if (!part || unicode::utf16_length(*part) < 2)
        continue;
      std::string text = str(units.substr(0, i));
      if (!d_.scorer().score(text, text, lean(Hint::none)).korean)
        continue;
      for (std::size_t j = 3; j <= k - i; ++j)
        if (!capitals.beyond_english(s_, i, i + j) && s_.english_head(units.substr(i, j)))
          return true;
    }
    return false;
  }

  // S: an English word and a particle, shortest English prefix first.
  std::optional<Decision> english_then_particle() const {
    std::size_t length = units_.size();
    // Bounds of the lists, so that long words skip the lookups that cannot match.
    static const std::size_t longest_technical = [] {
      // Measured from the list itself, so a longer entry moves the bound without an edit here.
      std::size_t longest = 0;
      for (std::string_view word : vocabulary::technical_words)
        longest = std::max(longest, word.size());
      return longest;
    }();
    const std::size_t longest_particle = std::max(key_bounds(s_).long_particles, key_bounds(s_).particles);
    const std::size_t longest_ending = key_bounds(s_).endings;
    // Where the letters end and where the first real capitals stand, found once for every prefix.
    std::size_t letters = 0;
    while (letters < tail_.size() && ascii_letter(static_cast<unsigned char>(tail_[letters])))
      ++letters;
    // Both start at the tail's length, meaning none. The walk runs backwards, so each ends at its
    // lowest index: GitHub gives 0 for first_capital and 3 for later_capital.
    std::size_t first_capital = tail_.size(), later_capital = tail_.size();
    for (std::size_t i = tail_.size(); i-- > 0;)
      if (real_capital(static_cast<unsigned char>(tail_[i]))) {
        first_capital = i;
        if (i > 0)
          later_capital = i;
      }
    for (std::size_t k = 2; k + 2 <= length; ++k) {
      std::string_view prefix = tail_.substr(0, k);
      std::string_view rest = tail_.substr(k);
      if (rest.size() > longest_particle && k > longest_technical)
        continue;
      if (k > letters)
        continue;
      // The rest is looked up first: it is rarely an ending, and the list of terms is searched in full.
      if (k <= longest_technical && rest.size() <= longest_ending)
        if (auto ending = s_.endings.find(rest);
            ending != s_.endings.end() && in_list(vocabulary::technical_words, unicode::lower_str(prefix)))
          return korean(std::string(prefix) + ending->second, kEnglishEnding, Confidence::Known);
      if (rest.size() > longest_particle)
        continue;
      // A capital counts only inside the prefix, and one at index 0 only under a Korean hint. For
      // GitHub without a hint the flag is set from k = 4 on.
      bool capital_flag = (hint_ == Hint::korean ? first_capital : later_capital) < k;
      std::optional<std::string> particle;
      if (auto found = s_.long_particles.find(rest); found != s_.long_particles.end())
        particle = found->second;
      // Forms in long_particles need no capital; those in s_.particles do. The scan stops at the
      // first match, so list order decides between particles typed with the same keys.
      if (!particle && capital_flag)
        for (const auto& [keys, word] : s_.particles)
          if (keys == rest) {
            particle = word;
            break;
          }
      if (!particle)
        continue;
      if (k <= 2 && unicode::utf16_length(*particle) < 2)
        continue;
      // A prefix that reads as Korean, or as Korean plus English, is no unlisted English name. A
      // longer prefix may still fit.
      if (syllables(prefix) || korean_then_english_prefix(k))
        continue;
      if (d_.scorer().score(prefix, prefix, lean(Hint::none)).english)
        return korean(std::string(prefix) + *particle, kUnlistedName, Confidence::Pattern);
    }
    return std::nullopt;
  }

  // The syllables of a Korean part of K, when it passes K's tests of the part alone.
  std::optional<std::string> korean_part(std::string_view head) const {
    // Shifted jamo keys are allowed because Korean words need them; other capitals rule the part
    // out.
    if (!all_of(head, [](char32_t c) { return ascii_lower(c) || is_shifted_jamo_key(c); }))
      return std::nullopt;
    auto s = syllables(head);
    if (!s || unicode::utf16_length(*s) < 2 || s_.known_english(head))
      return std::nullopt;
    if (!listed_korean_word(s_, *s) && !d_.scorer().score(head, head, lean(Hint::none)).korean)
      return std::nullopt;
    if (!at_least(key_margin(d_, head, true), 3.0))
      return std::nullopt;
    return s;
  }

  // K: a Korean word and an English word, longest Korean prefix first.
  std::optional<Decision> korean_then_english_word() const {
    std::size_t length = units_.size();
    if (length < 7)
      return std::nullopt;
    // The Korean parts are prefixes of the word typed so far: their tests are kept from key to key.
    thread_local memo::Prefixes<std::optional<std::string>> parts;
    // The three identities name what korean_part() reads: the shared lists, the scorer and the key
    // model. Anything further it came to read would have to join them, or stored answers could
    // outlive their basis.
    parts.follow({s_.identity.value(), d_.scorer().identity(), d_.key_model().identity.value()}, units_);
    const std::size_t longest_ending = key_bounds(s_).endings;
    for (std::size_t i = length - 3; i >= 4; --i) {
      // The outer optional tells whether this prefix was tested, the inner one whether it passed,
      // so refusals are remembered too.
      std::optional<std::optional<std::string>>& known = parts.at(i);
      if (!known)
        known.emplace(korean_part(tail_.substr(0, i)));
      if (!*known)
        continue;
      const std::string& s = **known;
      std::string_view r = tail_.substr(i);
      if (english_split_word(r))
        return korean(s + std::string(r), kKoreanEnglish, Confidence::Pattern);
      // Only the last few keys can be an ending.
      if (r.size() >= 4)
        for (std::size_t j = r.size() > longest_ending + 3 ? r.size() - longest_ending - 3 : 0;
             j + 4 <= r.size(); ++j) {
          auto ending = s_.endings.find(r.substr(j + 3));
          if (ending != s_.endings.end() && english_split_word(r.substr(0, j + 3)))
            return korean(s + std::string(r.substr(0, j + 3)) + ending->second, kKoreanEnglish,
                          Confidence::Pattern);
        }
    }
    return std::nullopt;
  }

  // E: an English word and Korean, longest English prefix first.
  std::optional<Decision> english_then_korean() const {
    std::size_t length = units_.size();
    if (length < 4)
      return std::nullopt;
    // The English prefixes are prefixes of the word typed so far: their tests are kept from key to key.
    thread_local memo::Prefixes<EnglishPrefix> prefixes;
    prefixes.follow({s_.identity.value(), 0, 0}, units_);
    // Tries at most eight letters and leaves at least two keys for the rest: 12 keys start at u =
    // 8, 6 keys at u = 4.
    for (std::size_t u = std::min<std::size_t>(length - 2, 8); u >= 2; --u) {
      std::string_view prefix = tail_.substr(0, u);
      std::optional<EnglishPrefix>& known = prefixes.at(u);
      if (!known) {
        std::string lower = unicode::lower_str(prefix);
        const bool technical = s_.technical_english.contains(lower);
        known.emplace(EnglishPrefix{std::move(lower), technical, std::nullopt});
      }
      if (!known->technical) {
        // syl_ depends on the whole word, so it is read here and not stored with the prefix. When
        // the whole word spells syllables, only a technical prefix may split it.
        if (u <= 2 || syl_)
          continue;
        if (!known->developer)
          known->developer = developer(s_, known->lower);
        if (!*known->developer)
          continue;
      }
      std::string_view rest = tail_.substr(u);
      if (auto ending = s_.endings.find(rest); ending != s_.endings.end())
        return korean(std::string(prefix) + ending->second, kEnglishEnding, Confidence::Known);
      auto s = syllables(rest);
      if (!s || unicode::utf16_length(*s) < 2 || s_.known_english(rest))
        continue;
      // If the whole word has a syllable reading, the rest must be a listed word; the scorer's
      // opinion is not enough.
      if (listed_korean_word(s_, *s) || (!syl_ && d_.scorer().score(rest, rest, lean(Hint::none)).korean))
        return korean(std::string(prefix) + *s, kEnglishKorean, Confidence::Pattern);
    }
    return std::nullopt;
  }

  std::optional<Decision> splits() const {
    if (units_.size() < 4 || english_tail_)
      return std::nullopt;
    Step step;
    bool shift_reason = current_.reason == kShiftLate || current_.reason == kShiftEarly;
    if (capital_ && current_.korean && !shift_reason) {
      std::size_t text_capitals = std::count_if(current_.text.begin(), current_.text.end(), [](char c) {
        return real_capital(static_cast<unsigned char>(c));
      });
      std::size_t raw_capitals = std::count_if(
          raw_.begin(), raw_.end(), [](char c) { return real_capital(static_cast<unsigned char>(c)); });
      // A changed text that kept all its capitals skips the particle rule of step a; one that lost
      // some starts there.
      step = !same_ && text_capitals >= raw_capitals ? Step::b : Step::a;
    } else {
      step = same_ ? Step::a : (!syl_ ? Step::c : Step::d);
    }
    bool syl_listed = syl_ && listed_korean_word(s_, *syl_);
    // Steps only move forward, so the loop ends: a leads to b or d, b to c, d or e, c and d to e,
    // and e returns.
    for (;;) {
      switch (step) {
        case Step::a:
          if (syl_) {
            step = Step::d;
            break;
          }
          if (auto found = english_then_particle())
            return found;
          step = Step::b;
          break;
        case Step::b:
          if (syl_) {
            step = Step::d;
            break;
          }
          if (same_) {
            if (auto found = korean_then_english_word())
              return found;
            step = Step::e;
            break;
          }
          step = Step::c;
          break;
        case Step::c:
          if (current_.korean && !mixed_ && inner_jamo(current_.text))
            if (auto found = korean_then_english_word())
              return found;
          step = Step::e;
          break;
        case Step::d:
          // A pure Hangul reading is challenged only when it is unlisted and its margin is
          // negative.
          if (!mixed_ && !syl_listed && d_.korean_margin(tail_, tail_) < 0)
            if (auto found = korean_then_english_word())
              return found;
          step = Step::e;
          break;
        case Step::e: {
          // Three ways in, each without a real capital: unchanged keys that spell no syllables,
          // Korean text with a jamo inside, or an unlisted reading that begins with a rare
          // syllable.
          bool run =
              (!syl_ && same_ && !capital_) ||
              (!syl_ && !same_ && current_.korean && inner_jamo(current_.text) && !capital_) ||
              (syl_ && current_.korean && !mixed_ && !syl_listed && rare_first_syllable(*syl_) && !capital_);
          if (!run)
            return std::nullopt;
          return english_then_korean();
        }
      }
    }
  }

  const Detector& d_;
  const Shared& s_;
  std::string_view raw_;
  std::string_view keys_;
  Hint hint_;
  const LineRecord& line_;
  const Decision& current_;
  Edges edges_;
  std::string_view head_;
  std::string_view tail_;
  std::u16string units_;
  std::string low_;
  bool capital_ = false;
  std::optional<std::string> syl_;
  std::size_t syl_length_ = 0;
  bool same_ = false;
  bool mixed_ = false;
  bool english_tail_ = false;
  Hint effective_hint_ = Hint::none;
};

// The counts catch a forgotten comma, which would join two literals into one entry. They must
// change along with the tables.
static_assert(std::size(kNumberUnits) == 23);
static_assert(std::size(kOpenSyllables) == 51);
static_assert(std::size(kClosedSyllables) == 157);

}  // namespace

std::span<const std::string_view> internal::open_syllables() {
  return kOpenSyllables;
}

std::span<const std::string_view> internal::closed_syllables() {
  return kClosedSyllables;
}

// current is a copy: the free function edits it in place, and the caller's own decision stays as
// it was.
Decision Detector::refine_usage(std::string_view raw,
                                std::string_view keys,
                                std::string_view context,
                                Hint hint,
                                const LineRecord& line,
                                Decision current,
                                const prefs::Lookup* learned) const {
  internal::refine_usage(*this, raw, keys, context, hint, line, current, learned);
  return current;
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void internal::refine_usage(const Detector& d,
                                         std::string_view raw,
                                         std::string_view keys,
                                         std::string_view context,
                                         Hint hint,
                                         const LineRecord& line,
                                         Decision& current,
                                         const prefs::Lookup* learned) {
  // When text and alternative are equal there is no second reading to choose.
  if (!below_personal(current.confidence) || current.text == current.alternative)
    return;
  if (undecided(d, raw, keys, context, learned))
    return;
  UsageRules rules(d, raw, keys, hint, line, current);
  if (!rules.applies())
    return;
  // decide() returns a separate Decision, so current can be overwritten although rules refers to
  // it; rules is not used afterwards.
  if (auto refined = rules.decide())
    current = std::move(*refined);
}

bool Detector::short_word(std::string_view keys,
                          std::string_view syllable,
                          Hint hint,
                          bool line_context,
                          bool english,
                          bool settled) const {
  const Shared& s = *shared_;
  double t = scorer_.korean_threshold();
  bool non_english = !s.is_english(keys) && !developer(s, keys);
  std::string lower;
  for (char c : keys)
    lower.push_back(ascii_upper(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'A' + 'a') : c);
  bool prefix = s.english_prefixes.contains(lower);
  // Shifted keys pass only as two keys without a hint, so 때, typed Eo, is refused under an English
  // hint.
  if ((keys.size() == 3 || hint == Hint::english) && !all_of(keys, ascii_lower))
    return false;

  bool accepted = false;
  switch (hint) {
    case Hint::english:
      // ck (차) and rn (구) are in the open list, yet an English hint refuses them outright.
      if (english || t > 2.0 || prefix || keys == "ck" || keys == "rn")
        return false;
      accepted = in_list(kOpenSyllables, syllable) || in_list(kClosedSyllables, syllable);
      break;
    case Hint::korean:
      return false;
    case Hint::none:
      // These syllables are settled here without the key margin at the end. With no line context,
      // only 내 and 두 pass.
      if (in_list(kContextSyllables, syllable)) {
        if (t > 2.0)
          return false;
        if (line_context)
          return true;
        return syllable == "내" || syllable == "두";
      }
      if (keys.size() == 3) {
        if (!non_english || !(line_context || !prefix))
          return false;
        // The choice of table follows the number of keys. Syllables such as 왜 and 위 are in this
        // one because their vowel takes two keys.
        accepted = in_list(kClosedSyllables, syllable);
      } else {
        // Two keys are weak evidence, so a known English word or an already firm decision keeps
        // them as typed.
        if (english || settled)
          return false;
        accepted = in_list(kOpenSyllables, syllable);
      }
      break;
  }
  return accepted && at_least(key_margin(*this, keys, true), 0.5);
}

}  // namespace gareum::detector

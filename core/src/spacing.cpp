// Spacing correction: fourteen trigger syllables, each with its fixed word lists.
#include "spacing.h"

#include <algorithm>

#include "hangul.h"
#include "unicode.h"

namespace gareum::spacing {
namespace {

using namespace std::string_view_literals;

// Matched through tail(), so everything after 거 up to the run's end must equal one entry; a
// longer, unlisted ending gets no space.
const WordList kGeoEndings = {U"야",     U"예요",   U"에요",   U"다",   U"지",   U"지요", U"죠",   U"고",
                              U"면",     U"냐",     U"요",     U"는",   U"를",   U"도",   U"만",   U"라고",
                              U"랑",     U"잖아",   U"잖아요", U"네",   U"네요", U"임",   U"였어", U"였다",
                              U"였는데", U"였어요", U"였지",   U"인데", U"인지", U"일까", U"일걸", U"야말로",
                              U"니까",   U"니깐",   U"보다",   U"처럼", U"밖에", U"만큼", U"든가", U"였음"};
// Nouns whose syllable before 거 happens to end in ㄴ or ㄹ. Without an anchor they also match at the
// end of a compound such as 대통령선거.
const WordList kGeoExceptions = {U"선거", U"근거", U"철거", U"설거", U"열거", U"은거", U"별거",
                                 U"일거", U"본거", U"연거", U"군거", U"전거", U"준거", U"논거"};
// Consulted only for a run of exactly two syllables, where there is little else to tell a noun
// from a verb form: 할거 becomes 할 거.
const WordList kGeoFirst = {U"할", U"갈", U"올", U"볼", U"쓸", U"살", U"알", U"줄", U"될",
                            U"한", U"간", U"온", U"본", U"산", U"된", U"쓴", U"준", U"난",
                            U"탄", U"낸", U"큰", U"단", U"긴", U"먼", U"찬", U"짠"};
const WordList kGeotEndings = {
    U"이",       U"을",         U"은",     U"도",     U"만",     U"과",     U"보다",   U"처럼",     U"만큼",
    U"뿐",       U"들",         U"들이",   U"들을",   U"들은",   U"들도",   U"들의",   U"이다",     U"입니다",
    U"이에요",   U"이야",       U"이지",   U"이지만", U"이고",   U"이며",   U"이니",   U"이니까",   U"이라",
    U"이라고",   U"이라는",     U"이라면", U"이란",   U"이라서", U"이었다", U"이었고", U"이었는데", U"이었어",
    U"이었어요", U"이었습니다", U"인데",   U"인지",   U"인가",   U"인가요", U"일까",   U"일까요",   U"일지",
    U"일지도",   U"으로",       U"으로는", U"으로도", U"에",     U"에는",   U"에도",   U"에서",     U"이나",
    U"이든",     U"이든지",     U"이면",   U"까지",   U"마저",   U"조차",   U"이요",   U"이죠",     U"이네",
    U"이네요",   U"이군",       U"이잖아", U"이므로", U"임",     U"임을",   U"의"};
// Anchored, so 날것 stays whole only when it begins the run.
const WordList kGeotExceptions = {U"^날것", U"^탈것", U"^들것", U"^별것", U"^군것"};
const WordList kPredicateParticles = {U"이", U"은", U"도", U"만", U"을"};
const WordList kGeWords = {U"아니", U"아냐", U"있", U"없",   U"좋",   U"낫",
                           U"나아", U"맞",   U"많", U"중요", U"문제", U"어때"};
const WordList kDeutExceptions = {U"그럴듯", U"반듯", U"번듯", U"불현듯"};
const WordList kTtaeEndings = {U"는",   U"도",     U"마다", U"까지", U"부터", U"만",    U"에",
                               U"에는", U"에도",   U"에만", U"가",   U"를",   U"의",    U"면",
                               U"나",   U"라도",   U"처럼", U"와",   U"랑",   U"엔",    U"보다",
                               U"이면", U"마저",   U"조차", U"이다", U"였다", U"야",    U"였어",
                               U"예요", U"이에요", U"인데", U"이나", U"이든", U"이라도"};
const WordList kTtaeExceptions = {U"물때"};
const WordList kRiParticles = {U"가", U"는", U"도", U"만"};
const WordList kRiPredicates = {U"있", U"없", U"만무"};
const WordList kSuParticles = {U"밖에", U"조차", U"마저", U"도", U"가", U"는", U"를", U"만"};
// Matching is by whole syllable, so 하 does not cover 한 or 했 and each form needs its own entry.
const WordList kEoyaVerbs = {U"하", U"한", U"할", U"합", U"해", U"했",
                             U"되", U"된", U"될", U"됩", U"돼", U"됐"};
const WordList kJeokParticles = {U"이", U"은", U"도", U"는"};
const WordList kJeokVerbs = {U"있", U"없"};
const WordList kJulParticles = {U"도", U"은", U"을", U"만", U"는", U"이"};
const WordList kJulVerbs = {U"알", U"몰", U"모르", U"모를", U"아는", U"안다"};
const WordList kTeEndings = {U"니", U"니까", U"고", U"야", U"지", U"지만", U"다", U"요", U"면"};
const WordList kTeExceptions = {U"이를테"};
const WordList kExistence = {U"있", U"없"};

// Syllables ending in ㄹ that form ordinary words with 리, such as 멀리 and 달리.
constexpr std::u32string_view kRiExcluded = U"멀널달실물";
// The same for 수, as in 실수 and 홀수.
constexpr std::u32string_view kSuExcluded = U"실말별술홀철골";
// After these a 수 at the run's end, or with only a particle behind it, is split. Other syllables
// ending in ㄹ need 있 or 없 to follow.
constexpr std::u32string_view kSuWordFinal = U"할될볼올쓸잘알놀울을를럴쩔걸줄칠팔풀빌질";
constexpr std::u32string_view kJeokPrevious = U"본한간온난든쓴은던운탄준낸된친산린른진긴핀";

// Positions in Unicode's order of the 28 finals, where 0 means no final consonant.
constexpr int kFinalNieun = 4;
constexpr int kFinalRieul = 8;

// Valid only for precomposed syllables, which is all that correct() puts into a run. For 한, offset
// 10588, the remainder by 28 is 4, or ㄴ.
int final_of(char32_t s) {
  return static_cast<int>((s - hangul::kSyllableFirst) % 28);
}
int vowel_of(char32_t s) {
  return static_cast<int>((s - hangul::kSyllableFirst) / 28 % 21);
}
bool one_of(std::u32string_view set, char32_t s) {
  return set.find(s) != std::u32string_view::npos;
}

// The bound check keeps substr from throwing when a caller asks past the end. At exactly the end
// only an empty word would match.
bool begins(std::u32string_view run, std::size_t at, std::u32string_view word) {
  return at <= run.size() && run.substr(at).substr(0, word.size()) == word;
}

// The first word of the list that run[at ..] begins with.
std::optional<std::u32string_view> begins_any(std::u32string_view run, std::size_t at, const WordList& list) {
  for (auto word : list)
    if (begins(run, at, word))
      return word;
  return std::nullopt;
}

// The first rule to claim a position keeps it, so overlapping rules give one space and one id.
// Positions past the end are ignored.
void mark(Marks& marks, std::size_t at, std::string_view id) {
  if (at < marks.size() && marks[at].empty())
    marks[at] = id;
}

// Tests one position as a trigger. A mark at i puts a space before the trigger, one further on
// before the predicate that follows it.
void apply_rules(std::u32string_view run, std::size_t i, Marks& marks) {
  std::size_t n = run.size();
  char32_t g = run[i];
  bool last = i + 1 == n;
  char32_t next = last ? 0 : run[i + 1];
  // 거 and 것 are handled before the i == 0 return, because 것같다 at the start of a run still needs a
  // space before 같.
  if (g == U'거')
    return geot(run, i, marks, kGeoEndings, kGeoExceptions, &kGeoFirst, "ko-space-geo");
  if (g == U'것')
    return geot(run, i, marks, kGeotEndings, kGeotExceptions, nullptr, "ko-space-geot");
  // Covers text where the space before 수 is already there: 수있다 becomes 수 있다.
  if (g == U'수' && i == 0) {
    if (n > 1 && run[1] == U'있')
      mark(marks, 1, "ko-space-su");
    return;
  }
  if (i == 0)
    return;
  char32_t p = run[i - 1];
  int p_final = final_of(p);
  switch (g) {
    case U'게':
      // 하는게 becomes 하는 게, and 하는게좋다 becomes 하는 게 좋다. Any other continuation leaves the run alone.
      if (p != U'던' && p != U'는')
        return;
      if (last) {
        mark(marks, i, "ko-space-ge");
      } else if (begins_any(run, i + 1, kGeWords)) {
        mark(marks, i, "ko-space-ge");
        mark(marks, i + 1, "ko-space-ge");
      }
      return;
    case U'듯':
      if ((p_final == kFinalNieun || p_final == kFinalRieul) && !ends_listed(run, i, kDeutExceptions))
        mark(marks, i, "ko-space-deut");
      return;
    case U'때':
      // 때문 is split after any syllable, so 너때문에 becomes 너 때문에. At the run's end next is 0 and
      // cannot match.
      if (next == U'문') {
        mark(marks, i, "ko-space-ttaemun");
      } else if (p_final == kFinalRieul && !ends_listed(run, i, kTtaeExceptions) &&
                 (last || tail(run, i + 1, kTtaeEndings))) {
        // 할때는 becomes 할 때는, while 물때 is held back by the exception list.
        mark(marks, i, "ko-space-ttae");
      }
      return;
    case U'리':
      if (p_final != kFinalRieul || one_of(kRiExcluded, p))
        return;
      for (auto particle : kRiParticles) {
        if (!begins(run, i + 1, particle))
          continue;
        // Sizes count syllables. In 할리가없다, 리 is at 1 and 가 at 2, so after is 3 and the result is 할
        // 리가 없다.
        std::size_t after = i + 1 + particle.size();
        if (begins_any(run, after, kRiPredicates)) {
          mark(marks, i, "ko-space-ri");
          mark(marks, after, "ko-space-ri");
          return;
        }
      }
      return;
    case U'뻔':
      if (p_final == kFinalRieul)
        mark(marks, i, "ko-space-ppeon");
      return;
    case U'수': {
      if (p_final != kFinalRieul || one_of(kSuExcluded, p))
        return;
      bool word_final = one_of(kSuWordFinal, p);
      if (last) {
        if (word_final)
          mark(marks, i, "ko-space-su");
      } else if (next == U'있' || next == U'없') {
        mark(marks, i, "ko-space-su");
        mark(marks, i + 1, "ko-space-su");
      } else if (auto particle = begins_any(run, i + 1, kSuParticles)) {
        // In 할수밖에없다 the particle takes two syllables from position 2, so after is 4, where 없 gives
        // 할 수밖에 없다.
        std::size_t after = i + 1 + particle->size();
        if (after == n) {
          // 를 with nothing behind it is not enough, whereas 할수도 becomes 할 수도.
          if (*particle != U"를" && word_final)
            mark(marks, i, "ko-space-su");
        } else if (run[after] == U'있' || run[after] == U'없') {
          mark(marks, i, "ko-space-su");
          mark(marks, after, "ko-space-su");
        }
      }
      return;
    }
    case U'야': {
      // Unicode vowel indices for ㅏ, ㅐ, ㅓ, ㅕ, ㅘ, ㅙ and ㅝ, the vowels a verb stem may show before 야
      // here. The previous syllable must also have no final.
      static constexpr int kOpenVowels[] = {0, 1, 4, 6, 9, 10, 14};
      int vowel = vowel_of(p);
      if (last || p_final != 0 ||
          std::find(std::begin(kOpenVowels), std::end(kOpenVowels), vowel) == std::end(kOpenVowels))
        return;
      // The space goes after the trigger, not before it: 해야한다 becomes 해야 한다.
      if (begins_any(run, i + 1, kEoyaVerbs))
        mark(marks, i + 1, "ko-space-eoya");
      return;
    }
    case U'적':
      if (!one_of(kJeokPrevious, p))
        return;
      // Without a following verb neither space is added. 본적이있다 becomes 본 적이 있다.
      if (auto v = verb(run, i + 1, kJeokParticles, kJeokVerbs)) {
        mark(marks, i, "ko-space-jeok");
        mark(marks, *v, "ko-space-jeok");
      }
      return;
    case U'줄':
      if (p_final != kFinalRieul)
        return;
      // Needs a form of knowing or not knowing behind it: 할줄안다 becomes 할 줄 안다.
      if (auto v = verb(run, i + 1, kJulParticles, kJulVerbs)) {
        mark(marks, i, "ko-space-jul");
        mark(marks, *v, "ko-space-jul");
      }
      return;
    case U'중':
      if (p == U'던' || p == U'는')
        mark(marks, i, "ko-space-jung");
      return;
    case U'테':
      // 할테니 becomes 할 테니, but 이를테면 stays whole through its exception.
      if (p_final == kFinalRieul && !ends_listed(run, i, kTeExceptions) && tail(run, i + 1, kTeEndings))
        mark(marks, i, "ko-space-te");
      return;
    case U'텐':
      if (p_final == kFinalRieul && !ends_listed(run, i, kTeExceptions) && next == U'데')
        mark(marks, i, "ko-space-te");
      return;
    default:
      return;
  }
}

// All marks are set before any output, since a rule can mark positions ahead of its trigger. No
// rule marks position 0, so a run never gains a leading space.
void emit(std::u32string_view run, Correction& out) {
  Marks marks(run.size());
  for (std::size_t i = 0; i < run.size(); ++i)
    apply_rules(run, i, marks);
  for (std::size_t k = 0; k < run.size(); ++k) {
    if (!marks[k].empty()) {
      out.text += ' ';
      // These views point at string literals, so they outlive the local marks.
      out.rules.push_back(marks[k]);
    }
    unicode::append(out.text, run[k]);
  }
}

}  // namespace

bool ends_listed(std::u32string_view run, std::size_t i, const WordList& list) {
  std::u32string_view head = run.substr(0, i + 1);
  for (auto word : list) {
    // An anchored word must equal everything up to and including position i, not just its end.
    if (!word.empty() && word.front() == U'^') {
      if (head == word.substr(1))
        return true;
    } else if (head.size() >= word.size() && head.substr(head.size() - word.size()) == word) {
      return true;
    }
  }
  return false;
}

// Compares the whole rest, unlike begins_any, which accepts a prefix.
bool tail(std::u32string_view run, std::size_t start, const WordList& list) {
  if (start >= run.size())
    return false;
  std::u32string_view rest = run.substr(start);
  return std::find(list.begin(), list.end(), rest) != list.end();
}

// Returns the position of the verb itself, past any particle, so the caller can mark the space
// there. A verb directly at start wins over a particle.
std::optional<std::size_t> verb(std::u32string_view run,
                                std::size_t start,
                                const WordList& particles,
                                const WordList& verbs) {
  if (begins_any(run, start, verbs))
    return start;
  for (auto particle : particles)
    if (begins(run, start, particle) && begins_any(run, start + particle.size(), verbs))
      return start + particle.size();
  return std::nullopt;
}

// Works in two steps: first a space before a predicate after the trigger, then one before the
// trigger itself. The first can apply even when the second is refused.
void geot(std::u32string_view run,
          std::size_t i,
          Marks& marks,
          const WordList& endings,
          const WordList& exceptions,
          const WordList* first_syllables,
          std::string_view rule_id) {
  std::size_t n = run.size();
  bool flag = false;
  // 같이 is left out because it attaches to the noun, unlike the predicate in 것 같다.
  if (i + 1 < n && run[i + 1] == U'같' && !begins(run, i + 1, U"같이")) {
    mark(marks, i + 1, rule_id);
    flag = true;
  } else {
    for (auto particle : kPredicateParticles) {
      std::size_t after = i + 1 + particle.size();
      // Skipping a particle that ends the run also keeps run[after] below in range.
      if (!begins(run, i + 1, particle) || after >= n)
        continue;
      bool predicate = begins(run, after, U"있") || begins(run, after, U"없") ||
                       begins(run, after, U"아니") || (run[after] == U'같' && !begins(run, after, U"같이"));
      if (predicate) {
        mark(marks, after, rule_id);
        // A predicate found here stands in for the ending list and the first-syllable list below:
        // 할것같다 becomes 할 것 같다 although 같다 is no listed ending.
        flag = true;
        break;
      }
    }
  }
  if (i == 0)
    return;
  char32_t p = run[i - 1];
  int p_final = final_of(p);
  if (p_final != kFinalNieun && p_final != kFinalRieul)
    return;
  // Applies even when a predicate was found, so a listed noun is not split.
  if (ends_listed(run, i, exceptions))
    return;
  if (i + 1 < n && !flag && !tail(run, i + 1, endings))
    return;
  if (first_syllables && !flag && n == 2 &&
      std::find(first_syllables->begin(), first_syllables->end(), std::u32string_view(&run[0], 1)) ==
          first_syllables->end())
    return;
  mark(marks, i, rule_id);
}

Correction correct(std::string_view text) {
  Correction out;
  // Measured in UTF-16 units, not bytes. A text over the limit comes back unchanged with no rules.
  if (unicode::utf16_length(text) > kTextLimit) {
    out.text = std::string(text);
    return out;
  }
  out.text.reserve(text.size() + 8);
  std::u32string run;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A separate cursor leaves pos at the character's first byte, so the original bytes can be
    // copied from there.
    std::size_t next = pos;
    char32_t c = unicode::next(text, next);
    if (hangul::is_syllable(c)) {
      run.push_back(c);
    } else {
      // The run is written out before the character that ended it, which keeps the text in order.
      // Rules therefore never look across a space, digit or lone jamo.
      if (!run.empty())
        emit(run, out);
      run.clear();
      out.text.append(text.substr(pos, next - pos));  // bytes kept as they are, even ill-formed ones
    }
    pos = next;
  }
  // A text ending in a syllable has no later character to trigger the write, so its last run is
  // written here.
  if (!run.empty())
    emit(run, out);
  return out;
}

}  // namespace gareum::spacing

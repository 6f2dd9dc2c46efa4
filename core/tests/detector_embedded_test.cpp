// Decisions on the shipped tables: the documented examples that rest on the real data, and everyday
// words that the models must know.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"
#include "prefs.h"
#include "resources.h"
#include "unicode.h"

GAREUM_EMBEDDED(prompts_jsonl)
GAREUM_EMBEDDED(everyday_jsonl)

namespace gareum::detector {
namespace {

const Detector& shipped() {
  static const Detector detector = Detector::new_("/Users/한글");
  return detector;
}

Decision streamed(std::string_view raw, Hint hint, Hint last = Hint::none) {
  LineRecord line{.language = hint};
  return shipped().decide_streaming(raw, raw, "", hint, line, last);
}

TEST(DetectorEmbedded, ShortEnglishWordsGoBackBeforeEnglish) {
  const Detector& d = shipped();
  EXPECT_EQ(d.reconsider_english("to", "to", "새", "be", false), "to");
  EXPECT_EQ(d.reconsider_english("go", "go", "해", "home", false), "go");
  EXPECT_EQ(d.reconsider_english("so", "so", "내", "I", false), "so");
  // Before a Korean word, or an English word outside the list of "go", the Hangul stays.
  EXPECT_EQ(d.reconsider_english("to", "to", "새", "책", true), std::nullopt);
  EXPECT_EQ(d.reconsider_english("go", "go", "해", "fast", true), std::nullopt);
  // "to" and "so" go back before any core English word of three letters or more when the line allows.
  EXPECT_EQ(d.reconsider_english("to", "to", "새", "help", true), "to");
  EXPECT_EQ(d.reconsider_english("to", "to", "새", "help", false), std::nullopt);
  // "go" is never made Korean by the look-back; "to" is when a Korean word follows.
  EXPECT_EQ(d.reconsider_korean("go", "go", ""), std::nullopt);
  EXPECT_EQ(d.reconsider_korean("to", "to", ""), "새");
}

TEST(DetectorEmbedded, TrailingMarksAfterKoreanKeepTheHangul) {
  const Detector& d = shipped();
  const Decision english("dkssud.", "안녕.", false, "모호한 입력 · 원문 유지", Confidence::Uncertain);
  Decision got = d.refine_partial("dkssud.", "dkssud.", "", Hint::korean, false, english);
  EXPECT_EQ(got.text, "안녕.");
  EXPECT_EQ(got.alternative, "dkssud.");
  EXPECT_TRUE(got.korean);
  // Only after Korean was shown.
  EXPECT_EQ(d.refine_partial("dkssud.", "dkssud.", "", Hint::none, false, english), english);
}

TEST(DetectorEmbedded, DocumentedExamples) {
  const Detector& d = shipped();
  struct Case {
    std::string raw;
    Hint hint;
    bool streaming;
    std::string text;
    std::string reason;
  } cases[] = {
      {"alc", Hint::none, false, "및", "자주 쓰는 한국어"},
      {"dmf", Hint::english, false, "을", "영어 단어 뒤 조사"},
      {"gksrmf", Hint::none, false, "한글", "자주 쓰는 한국어"},
      {"/Users/gksrmf/Documents", Hint::none, false, "/Users/한글/Documents", "현재 사용자 홈 경로 복원"},
      {"2024(dnjf)", Hint::none, true, "2024(월)", "날짜 뒤 요일"},
      {"3ro", Hint::none, false, "3개", "숫자 뒤 단위·조사"},
      {"50%dms", Hint::none, false, "50%은", "괄호·기호 뒤 조사"},
      {"sudo", Hint::none, false, "sudo", "개발 도구·약어 유지"},
  };
  for (const Case& c : cases) {
    Decision got = d.decide_default(c.raw, c.raw, c.hint, c.streaming);
    EXPECT_EQ(got.text, c.text) << c.raw;
    EXPECT_EQ(got.reason, c.reason) << c.raw;
  }
}

TEST(DetectorEmbedded, StreamedExamples) {
  struct Case {
    std::string raw;
    Hint hint;
    std::string text;
    std::string reason;
  } cases[] = {
      {"did", Hint::korean, "양", ""},
      {"skan", Hint::none, "나무", "한국어 일상 명사"},
      {"zzz", Hint::none, "ㅋㅋㅋ", "한국어 채팅 표현"},
      {"10kg", Hint::none, "10kg", ""},
      {"3rodml", Hint::none, "3개의", "숫자 뒤 단위·조사"},
      {"dkssudgktpdy.", Hint::none, "안녕하세요.", ""},
      {"to", Hint::korean, "새", "앞 단어 문맥 · 한국어 단어"},
      {"so", Hint::korean, "내", "앞 단어 문맥 · 한국어 단어"},
      {"go", Hint::korean, "해", "앞 단어 문맥 · 한국어 단어"},
      {"to", Hint::none, "to", "영어 단어 유지"},
      // At the start of a line 내 is shown while typing; the next word settles it (see the session).
      {"so", Hint::none, "내", "자주 쓰는 한 음절 낱말"},
  };
  for (const Case& c : cases) {
    Decision got = streamed(c.raw, c.hint);
    EXPECT_EQ(got.text, c.text) << c.raw;
    if (!c.reason.empty()) {
      EXPECT_EQ(got.reason, c.reason) << c.raw;
    }
  }
}

// Everyday syllables have a unigram of their own, and every syllable that several listed Korean words
// share has one too.
TEST(DetectorEmbedded, EverydaySyllablesAboveTheFloor) {
  const scorer::LanguageModel& model = shipped().scorer().model();
  for (char16_t syllable : std::u16string(u"뭐먹돼줘봐챙깃냥힘새그책면해좀왜"))
    EXPECT_TRUE(model.unigrams.contains(syllable)) << static_cast<int>(syllable);
  std::unordered_map<char16_t, int> words_with;
  for (const std::string& word : shipped().shared().korean_words) {
    std::u16string units = unicode::to_utf16(word);
    for (char16_t unit : std::set<char16_t>(units.begin(), units.end()))
      ++words_with[unit];
  }
  for (const auto& [syllable, count] : words_with)
    if (count >= 3) {
      EXPECT_TRUE(model.unigrams.contains(syllable)) << static_cast<int>(syllable) << " in " << count;
    }
}

// Everyday words the models must know on their own: each is Korean without any context.
TEST(DetectorEmbedded, EverydayKoreanWordsStandAlone) {
  for (const char* word : {"그냥", "뭐", "챙겨", "힘내자", "먹었어", "돼요", "줘", "봐", "깃발"}) {
    std::string keys = hangul::to_keys(word);
    Decision got = shipped().decide_with(keys, keys, "", Hint::none);
    EXPECT_EQ(got.text, word) << keys << " " << got.reason;
    EXPECT_NE(got.confidence, Confidence::Uncertain) << word;
  }
}

// The detector keeps recent results per thread; what it was asked before, by this detector or by one
// on other tables or settings, never changes an answer.
TEST(DetectorEmbedded, AnswersDoNotDependOnWhatWasAskedBefore) {
  const std::vector<std::string> words = {"getHTTPResponseFromServerWithRetryAndTimeout",
                                          "internationalizationcharacterization",
                                          hangul::to_keys("국민건강보험공단서울지역본부에서는"),
                                          "GitHubdpPushgkrhREADME.mdfmfdjqepdlx",
                                          "reportdmfgksrmfhelloTkrhk",
                                          "sosoreportwkfdlTdjdy",
                                          "Report.TXTdms",
                                          "dkssud.",
                                          "tkTeo",
                                          "3rodml"};
  // Korean on the slightest margin, English only on a wide one.
  Detector leaning = Detector::new_("/Users/한글");
  leaning.scorer().configure(0.5, 6.0);
  leaning.scorer().set_bias(1.0);
  Detector fixture = fixture::make();
  using Answers = std::vector<std::string>;
  auto ask = [&](const Detector& d, const std::string& word, std::size_t keys) {
    std::string_view prefix(word.data(), keys);
    LineRecord line{.language = Hint::korean};
    Decision streamed = d.decide_streaming(prefix, prefix, "", Hint::korean, line, Hint::none);
    std::u16string units = unicode::to_utf16(prefix);
    auto split = d.mixed_word(units, units);
    auto korean_first = d.korean_then_english(units, units);
    return streamed.text + "|" + streamed.reason + "|" + (split ? split->text : "-") + "|" +
           (korean_first ? korean_first->text : "-");
  };
  // Each word typed key by key, on a thread that has asked nothing before.
  auto fresh = [&](const Detector& d) {
    std::vector<Answers> answers(words.size());
    std::thread([&] {
      for (std::size_t w = 0; w < words.size(); ++w)
        for (std::size_t k = 1; k <= words[w].size(); ++k)
          answers[w].push_back(ask(d, words[w], k));
    }).join();
    return answers;
  };
  const std::vector<Answers> expected = fresh(shipped());
  const std::vector<Answers> expected_leaning = fresh(leaning);

  // Each word asked by all three detectors in turn, the longer keys first; then two words typed by
  // turns, key by key.
  for (std::size_t w = 0; w < words.size(); ++w)
    for (std::size_t k = words[w].size(); k >= 1; --k) {
      EXPECT_EQ(ask(shipped(), words[w], k), expected[w][k - 1]) << words[w].substr(0, k);
      EXPECT_EQ(ask(leaning, words[w], k), expected_leaning[w][k - 1]) << words[w].substr(0, k);
      ask(fixture, words[w], k);
    }
  for (std::size_t w = 0; w + 1 < words.size(); ++w)
    for (std::size_t k = 1; k <= std::max(words[w].size(), words[w + 1].size()); ++k) {
      if (k <= words[w].size()) {
        EXPECT_EQ(ask(shipped(), words[w], k), expected[w][k - 1]) << words[w].substr(0, k);
      }
      if (k <= words[w + 1].size()) {
        EXPECT_EQ(ask(leaning, words[w + 1], k), expected_leaning[w + 1][k - 1]) << words[w + 1].substr(0, k);
      }
    }
}

// The words of the example prompts, as the keys that type them.
std::vector<std::string> prompt_words() {
  std::vector<std::string> words;
  for (std::string_view text : {embedded_prompts_jsonl(), embedded_everyday_jsonl()})
    for (std::string_view line : resources::read_lines(text)) {
      if (line.empty())
        continue;
      const nlohmann::json prompt = nlohmann::json::parse(line);
      for (const auto& sentence : prompt.at("sentences"))
        for (const auto& word : sentence)
          words.push_back(hangul::to_keys(word.get<std::string>()));
    }
  return words;
}

// Words of the pieces people join without a space: English words and Korean keys either way round,
// identifiers, numbers with units and counters, marks and brackets, a key held in Shift, stray keys.
std::vector<std::string> joined_words() {
  auto keys = [](std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* word : words)
      out.push_back(hangul::to_keys(word));
    return out;
  };
  const std::vector<std::string> english = {"report",  "json",   "push",   "commit", "README",
                                            "build",   "server", "Config", "Handle", "Response",
                                            "meeting", "iPhone", "HTTP",   "Id"};
  const std::vector<std::string> korean = keys({"안녕하세요", "공유하겠습니다", "재미있었어요", "읽었는데",
                                                "부탁드립니다", "씨앗", "빠르게", "오빠가", "했고", "날씨"});
  const std::vector<std::string> endings = keys({"를", "을", "에서", "으로", "는", "가", "했어요", "파일"});
  const std::vector<std::string> units = {"kg", "GB", "%", "px", ""};
  const std::vector<std::string> marks = {"(", ")", "\"", "'", ".", ",", "!", "?", "[", "]", ""};
  std::mt19937 rng(62);
  auto pick = [&](const std::vector<std::string>& list) { return list[rng() % list.size()]; };
  std::vector<std::string> words;
  for (int i = 0; i < 320; ++i) {
    std::string word;
    switch (i % 8) {
      case 0:
        word = pick(english) + pick(endings);
        break;
      case 1:
        word = pick(korean) + pick(english);
        break;
      case 2:
        word = pick(english) + pick(english) + pick(english);
        break;
      case 3:
        word = std::to_string(rng() % 2025) + pick(units) + pick(endings);
        break;
      case 4:
        word = pick(marks) + pick(korean) + pick(endings) + pick(marks);
        break;
      case 5:
        word = pick(korean) + pick(korean);
        break;
      case 6: {
        word = pick(korean);
        char& held = word[rng() % word.size()];
        held = static_cast<char>(std::toupper(static_cast<unsigned char>(held)));
        break;
      }
      default:
        for (std::size_t n = 2 + rng() % 19; word.size() < n;)
          word.push_back("abcdefghijklmnopqrstuvwxyzEOPQRTW"[rng() % 33]);
    }
    words.push_back(word);
  }
  return words;
}

void expect_same(const Decision& typed, const Decision& afresh, const std::string& asked) {
  EXPECT_EQ(typed.text, afresh.text) << asked;
  EXPECT_EQ(typed.alternative, afresh.alternative) << asked;
  EXPECT_EQ(typed.reason, afresh.reason) << asked;
  EXPECT_EQ(typed.korean, afresh.korean) << asked;
  EXPECT_EQ(typed.confidence, afresh.confidence) << asked;
}

// What the decisions of one word's earlier keys found is kept for the keys that extend it. Typed key by
// key after the words before it, now and then with a key taken back and typed again, each decision and
// each split of the word equals the one a thread that has asked nothing before reaches on the same keys,
// with and without learned choices and on other settings.
TEST(DetectorEmbedded, WordsTypedKeyByKeyAsDecidedAfresh) {
  std::vector<std::string> words = prompt_words();
  for (std::string& word : joined_words())
    words.push_back(std::move(word));
  Detector learning = Detector::new_("/Users/guest");
  learning.scorer().configure(1.5, 3.0);
  learning.scorer().set_bias(0.5);
  for (std::size_t w = 0; w < words.size(); w += 7) {
    learning.preferences()->remember(words[w], words[w], w % 2 == 0, "");
    learning.preferences()->remember(words[w], words[w], w % 3 == 0, prefs::context_key("오늘"));
  }
  enum class Kind { streaming, whole, split };
  struct Question {
    Kind kind;
    std::string raw;
    std::string context;
    Hint hint;
    LineRecord line;
    Hint last;
  };
  for (const Detector* detector : {&shipped(), static_cast<const Detector*>(&learning)}) {
    auto ask = [detector](const Question& q) {
      if (q.kind == Kind::whole)
        return detector->decide_with(q.raw, q.raw, q.context, q.hint);
      if (q.kind == Kind::streaming)
        return detector->decide_streaming(q.raw, q.raw, q.context, q.hint, q.line, q.last);
      std::u16string units = unicode::to_utf16(q.raw);
      return detector->mixed_word(units, units).value_or(Decision());
    };
    std::vector<Question> questions;
    std::vector<Decision> typed;
    Hint hint = Hint::none;
    std::string context;
    for (std::size_t w = 0; w < words.size(); ++w) {
      // Every third word loses its last two keys and gets them again, the first one changed.
      std::vector<std::string> keys;
      const std::string& word = words[w];
      for (std::size_t k = 1; k <= word.size(); ++k)
        keys.push_back(word.substr(0, k));
      if (w % 3 == 0 && word.size() >= 3) {
        std::string retyped = word.substr(0, word.size() - 2) + (word[word.size() - 2] == 'a' ? 'e' : 'a');
        for (const std::string& again : {word.substr(0, word.size() - 1), word.substr(0, word.size() - 2),
                                         retyped, retyped + word.back()})
          keys.push_back(again);
      }
      LineRecord line{.after_text = w % 5 == 0, .after_symbol = w % 11 == 0, .language = hint};
      Hint last = Hint::none;
      for (const std::string& prefix : keys) {
        for (Kind kind : {Kind::streaming, Kind::split}) {
          questions.push_back({kind, prefix, context, hint, line, last});
          typed.push_back(ask(questions.back()));
        }
        last = typed[typed.size() - 2].korean ? Hint::korean : Hint::english;
      }
      questions.push_back({Kind::whole, keys.back(), context, hint, line, Hint::none});
      typed.push_back(ask(questions.back()));
      hint = hint_of(language_of(typed.back().text));
      context = w % 4 == 0 ? prefs::context_key("오늘") : prefs::context_key(typed.back().text);
    }
    for (std::size_t i = 0; i < questions.size(); ++i) {
      Decision afresh;
      std::thread([&] { afresh = ask(questions[i]); }).join();
      expect_same(typed[i], afresh, questions[i].raw);
    }
  }
}
}  // namespace
}  // namespace gareum::detector

// Whole-piece decision: addresses, developer terms, joined runs, units, counters and particles.
#include <gtest/gtest.h>

#include "detector.h"
#include "detector_fixture.h"
#include "hangul.h"

namespace gareum::detector::detector_piece_test {
namespace {

using fixture::Expect;

constexpr auto U = Confidence::Uncertain;
constexpr auto P = Confidence::Pattern;
constexpr auto K = Confidence::Known;

struct Case {
  std::string raw;
  Hint hint;
  std::optional<char16_t> bracket;
  bool streaming;
  Expect expect;
};

void run(const Detector& d, const std::vector<Case>& cases) {
  for (const auto& c : cases)
    fixture::expect_decision(d.decide_piece(c.raw, c.raw, c.hint, c.bracket, false, c.streaming), c.expect,
                             c.raw);
}

TEST(DetectorPiece, AddressesAndFileNames) {
  Detector d = fixture::make();
  run(d, {
             {"", Hint::none, {}, false, {"", "", false, K, "기호 유지"}},
             {"3.14", Hint::none, {}, false, {"3.14", "3.14", false, K, "기호 유지"}},
             {"a.b", Hint::none, {}, false, {"a.b", "ㅁ.ㅠ", false, K, "주소·파일명·식별자 유지"}},
             {"a_b", Hint::none, {}, false, {"a_b", "ㅁ_ㅠ", false, K, "주소·파일명·식별자 유지"}},
             {"me@rk", Hint::none, {}, false, {"me@rk", "ㅡㄷ@가", false, K, "주소·파일명·식별자 유지"}},
             {"C:/x", Hint::none, {}, false, {"C:/x", "ㅊ:/ㅌ", false, K, "주소·파일명·식별자 유지"}},
             {"/usr", Hint::none, {}, false, {"/usr", "/ㅕㄴㄱ", false, K, "주소·파일명·식별자 유지"}},
             {"x://gksrmf",
              Hint::none,
              {},
              false,
              {"x://gksrmf", "ㅌ://한글", false, K, "주소·파일명·식별자 유지"}},
             // Both runs compose, neither is English, one has two syllables.
             {"gksrmf.dkssud",
              Hint::none,
              {},
              false,
              {"한글.안녕", "gksrmf.dkssud", true, P, "점·기호로 이은 한국어"}},
             {"rk.gk", Hint::none, {}, false, {"rk.gk", "가.하", false, K, "주소·파일명·식별자 유지"}},
             {"r.a", Hint::none, {}, false, {"r.a", "ㄱ.ㅁ", false, K, "주소·파일명·식별자 유지"}},
             {"hello.gksrmf",
              Hint::none,
              {},
              false,
              {"hello.gksrmf", "ㅗ디ㅣㅐ.한글", false, K, "주소·파일명·식별자 유지"}},
             // The suffix 'dms' is the key sequence of 은; the head begins with a capital.
             {"Report.TXTdms",
              Hint::none,
              {},
              false,
              {"Report.TXT은", "Report.TXTdms", true, K, "주소·파일명 + 조사"}},
             {"(report.json)dl",
              Hint::none,
              {},
              false,
              {"(report.json)dl", hangul::compose("(report.json)dl"), false, K, "주소·파일명·식별자 유지"}},
             {"report.jsondl.",
              Hint::none,
              {},
              false,
              {"report.json이.", "report.jsondl.", true, K, "주소·파일명 + 조사"}},
         });
}

TEST(DetectorPiece, AddressKeysThatDifferStayAsTyped) {
  Detector d = fixture::make();
  Decision kept = d.decide_piece("gks.rmf", "gks.rmF", Hint::none, std::nullopt, false, false);
  EXPECT_EQ(kept.text, "gks.rmf");
  EXPECT_EQ(kept.reason, "주소·파일명·식별자 유지");
  // A drive letter needs the colon inside the core.
  EXPECT_NE(d.decide_piece("C:", "C:", Hint::none, std::nullopt, false, false).reason,
            "주소·파일명·식별자 유지");
}

TEST(DetectorPiece, DeveloperTermKeptWithItsReading) {
  Detector d = fixture::make();
  run(d, {
             {"sudo",
              Hint::korean,
              {},
              false,
              {"sudo", hangul::compose("sudo"), false, K, "개발 도구·약어 유지"}},
             {"(GPT)",
              Hint::korean,
              {},
              false,
              {"(GPT)", hangul::compose("(GPT)"), false, K, "개발 도구·약어 유지"}},
         });
}

TEST(DetectorPiece, RunsAfterDigitsAndMarks) {
  Detector d = fixture::make();
  run(d, {
             {"3ro", Hint::none, {}, false, {"3개", "3ro", true, K, "숫자 뒤 단위·조사"}},
             {"3rodnjf", Hint::none, {}, false, {"3개월", "3rodnjf", true, K, "숫자 뒤 단위·조사"}},
             {"50%dms", Hint::none, {}, false, {"50%은", "50%dms", true, K, "괄호·기호 뒤 조사"}},
             {"dms", Hint::none, u')', false, {"은", "dms", true, K, "괄호·기호 뒤 조사"}},
             {"1.5kg", Hint::none, {}, false, {"1.5kg", "1.5ㅏㅎ", false, K, "숫자 뒤 영문 단위 유지"}},
             {"5kgdms", Hint::none, {}, false, {"5kg은", "5kgdms", true, K, "숫자 뒤 영문 단위 + 조사·어미"}},
             // A run without a preceding unit goes to the letter-run rules.
             {"gksrmf", Hint::none, {}, false, {"한글", "gksrmf", true, K, "자주 쓰는 한국어"}},
         });
}

TEST(DetectorPiece, MailHeaderWhileStreaming) {
  Detector d = fixture::make();
  // Streaming keeps the header as typed and reads the rest after an English hint.
  run(d, {
             {"cc:", Hint::none, {}, true, {"cc:", "ㅊㅊ:", false, K, "기호 유지"}},
             {"cc:dmf", Hint::none, {}, true, {"cc:을", "cc:dmf", true, P, "영어 단어 뒤 조사"}},
             {"cc:", Hint::none, {}, false, {"ㅊㅊ:", "cc:", true, K, "한국어 채팅 표현"}},
         });
}

TEST(DetectorPiece, JoinedBySymbolsWhileStreaming) {
  Detector d = fixture::make({.syllables = {.words = {{"한글안녕", 3.0}, {"한글사과", -3.0}}}});
  run(d, {
             {"gksrmf-dkssud",
              Hint::none,
              {},
              true,
              {"한글-안녕", "gksrmf-dkssud", true, P, "기호로 이은 한국어"}},
             {"(gksrmf/dkssud)",
              Hint::none,
              {},
              true,
              {"(한글/안녕)", "(gksrmf/dkssud)", true, P, "기호로 이은 한국어"}},
             // Without streaming each run is decided on its own.
             {"gksrmf-dkssud",
              Hint::none,
              {},
              false,
              {"한글-안녕", "gksrmf-dkssud", true, K, "자주 쓰는 한국어"}},
         });
  // Rejections: a capital, an English run, a separator of two units, a particle at the end, and
  // joined keys that the scorer calls English.
  for (std::string raw : {"Gksrmf-dkssud", "hello-dkssud", "gksrmf--dkssud", "gksrmf-dmf", "gksrmf-tkrhk"})
    EXPECT_NE(d.decide_piece(raw, raw, Hint::none, std::nullopt, false, true).reason, "기호로 이은 한국어")
        << raw;
}

TEST(DetectorPiece, JoinedAcceptsByKeyModelOrKoreanHint) {
  // The scorer leaves the joined keys undecided; the key model or a Korean hint accepts them.
  const fixture::Syllables undecided{.words = {{"한글안녕", 0.0}}};
  auto reason = [](const Detector& d, Hint hint) {
    return d.decide_piece("gksrmf-dkssud", "gksrmf-dkssud", hint, std::nullopt, false, true).reason;
  };
  EXPECT_EQ(reason(fixture::make({.syllables = undecided, .per_key = 1.0}), Hint::none),
            "기호로 이은 한국어");
  EXPECT_NE(reason(fixture::make({.syllables = undecided, .per_key = 0.5}), Hint::none),
            "기호로 이은 한국어");
  EXPECT_EQ(reason(fixture::make({.syllables = undecided}), Hint::korean), "기호로 이은 한국어");
  EXPECT_NE(reason(fixture::make({.syllables = undecided}), Hint::none), "기호로 이은 한국어");
}

TEST(DetectorPiece, PiecesJoinTheirRuns) {
  Detector d = fixture::make({.syllables = {.words = {{"가", 0.0}, {"나", 0.0}}}});
  // A Korean run makes the whole piece the alternative; the lowest class of the runs wins; each run
  // sees the language of the run before it.
  fixture::expect_decision(d.decide_piece("gksrmf,rk", "gksrmf,rk", Hint::none, std::nullopt, false, false),
                           {"한글,가", "gksrmf,rk", true, P, "앞 단어 문맥 · 한국어 음절"}, "gksrmf,rk");
  fixture::expect_decision(d.decide_piece("hello,sk", "hello,sk", Hint::none, std::nullopt, false, false),
                           {"hello,sk", "ㅗ디ㅣㅐ,나", false, U, "모호한 입력 · 원문 유지"}, "hello,sk");
}

}  // namespace
}  // namespace gareum::detector::detector_piece_test

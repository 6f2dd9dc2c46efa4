// The recorder's configuration and status: the file configure writes, invalid and damaged files,
// pauses, the revision protocol against stale reads, and the status texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "adaptive_learning_fixture.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

const std::string kOff =
    "로컬 수집 꺼짐 · 입력 내용을 새로 저장하지 않습니다.\n자동 시험 결과가 아직 없습니다.";

std::string written(bool enabled, std::string_view provider, bool aiEnabled = false) {
  return std::string("{\n  \"ai_enabled\": ") + (aiEnabled ? "true" : "false") + ",\n  \"ai_provider\": \"" +
         std::string(provider) + "\",\n  \"enabled\": " + (enabled ? "true" : "false") +
         ",\n  \"schema\": 1\n}\n";
}

TEST_F(RecorderTest, WithoutAConfigurationNothingIsCollected) {
  recorder->reload();
  EXPECT_FALSE(recorder->enabled());
  EXPECT_FALSE(recorder->aiEnabled());
  EXPECT_EQ(recorder->aiProvider(), "claude");
  EXPECT_EQ(recorder->status(), kOff);
}

TEST_F(RecorderTest, ConfigureWritesTheFileAndPermitsRecording) {
  EXPECT_FALSE(recorder->configure(true, false, std::nullopt));
  EXPECT_EQ(test::read_file(config()), written(true, "claude"));
  EXPECT_EQ(test::mode_of(config()), 0600u);
  EXPECT_EQ(test::mode_of(folder()), 0700u);
  EXPECT_TRUE(recorder->collecting());
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(recorder->configure(true, true, "codex"));
  EXPECT_EQ(recorder->aiProvider(), "codex");
  EXPECT_TRUE(recorder->aiEnabled());
  EXPECT_FALSE(recorder->configure(true, true, "gemini"));
  EXPECT_EQ(test::read_file(config()), written(true, "claude", true));

  // Other keys stay; turning collection off stops it before the write.
  test::write_file(config(), R"({"schema":1,"enabled":true,"ai_provider":"codex","note":[1]})");
  int changesBefore = changes;
  recorder->afterConfigRead = [&](std::string_view) { EXPECT_FALSE(recorder->collecting()); };
  EXPECT_FALSE(recorder->configure(false, false, std::nullopt));
  EXPECT_EQ(changes, changesBefore + 2);
  EXPECT_EQ(test::read_file(config()),
            "{\n  \"ai_enabled\": false,\n  \"ai_provider\": \"codex\",\n  \"enabled\": false,\n  \"note\": "
            "[\n    1\n"
            "  ],\n  \"schema\": 1\n}\n");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".adaptive-")) << entry.path();
}

TEST_F(RecorderTest, TheFirstWriteRemovesTemporariesACrashLeftAndSparesAFreshOne) {
  fs::create_directories(folder());
  const fs::path stale = folder() / ".adaptive-0A1B2C3D-stale";
  const fs::path fresh = folder() / ".adaptive-0A1B2C3D-fresh";
  test::write_file(stale, "{");
  test::write_file(fresh, "{");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(stale, old);
  EXPECT_FALSE(recorder->configure(true, false, std::nullopt));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));  // another process may still be writing it
  EXPECT_EQ(test::read_file(config()), written(true, "claude"));
}

TEST_F(RecorderTest, InvalidFilesStopCollectionAndDamagedOnesAreWrittenAnew) {
  test::TempFolder elsewhere("gareum-elsewhere");
  test::write_file(elsewhere / "valid.json", R"({"schema":1,"enabled":true})");
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool damaged;
  };
  const Case cases[] = {
      {"schema 2", [&] { test::write_file(config(), R"({"schema":2,"enabled":true})"); }, true},
      {"no JSON", [&] { test::write_file(config(), "{\"enabled\":tru"); }, true},
      {"65,537 bytes",
       [&] {
         test::write_file(config(),
                          R"({"schema":1,"enabled":true,"pad":")" + std::string(65'501, 'x') + "\"}");
       },
       true},
      {"a link to a valid file", [&] { fs::create_symlink(elsewhere / "valid.json", config()); }, false},
      {"a dangling link", [&] { fs::create_symlink(elsewhere / "none.json", config()); }, false},
      {"a folder", [&] { fs::create_directories(config()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(config());
    ASSERT_FALSE(recorder->configure(true, false, std::nullopt));
    fs::remove_all(config());
    c.plant();
    recorder->reload();
    EXPECT_FALSE(recorder->collecting());
    std::error_code error = recorder->configure(true, false, std::nullopt);
    if (c.damaged) {
      EXPECT_FALSE(error);
      EXPECT_EQ(test::read_file(config()), written(true, "claude"));
      EXPECT_TRUE(recorder->collecting());
    } else {
      EXPECT_EQ(error, std::error_code(EINVAL, std::generic_category()));
      EXPECT_EQ(test::read_file(elsewhere / "valid.json"), R"({"schema":1,"enabled":true})");
      EXPECT_FALSE(fs::exists(elsewhere / "none.json"));
    }
  }
}

TEST_F(RecorderTest, PausesOfTheConfigurationAndOfTheLearningTool) {
  const fs::path state = appData / "Learning/state.json";
  struct Case {
    std::string configuration;
    std::optional<std::string> toolState;
    bool collecting;
  };
  const Case cases[] = {
      {R"({"schema":1,"enabled":true})", std::nullopt, true},
      {R"({"schema":1,"enabled":true,"paused":true})", std::nullopt, false},
      {R"({"schema":1,"enabled":true,"paused":"yes"})", std::nullopt, true},
      {R"({"schema":1,"enabled":true})", R"({"paused":false})", true},
      {R"({"schema":1,"enabled":true})", R"({"paused":true})", false},
      {R"({"schema":1,"enabled":true})", R"({"version":3})", false},
      {R"({"schema":1,"enabled":true})", R"({"paused":"false"})", false},
      {R"({"schema":1,"enabled":true})", "[]", false},
      {R"({"schema":1,"enabled":1})", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configuration + " " + c.toolState.value_or("(none)"));
    test::write_file(config(), c.configuration);
    fs::remove(state);
    if (c.toolState)
      test::write_file(state, *c.toolState);
    recorder->reload();
    EXPECT_EQ(recorder->collecting(), c.collecting);
  }
}

TEST_F(RecorderTest, AnImmediatePauseHoldsUntilTheToolConfirmsOrTheUserResumes) {
  enable();
  recorder->pauseImmediately();
  recorder->reload();
  EXPECT_FALSE(recorder->collecting());  // the tool has not confirmed: still paused
  EXPECT_EQ(recorder->status(),
            "학습 일시 중지 · 입력 수집과 저장도 멈췄습니다.\n자동 시험 결과가 아직 없습니다.");
  test::write_file(appData / "Learning/state.json", R"({"paused":true})");
  recorder->reload();
  test::write_file(appData / "Learning/state.json", R"({"paused":false})");
  recorder->reload();
  EXPECT_TRUE(recorder->collecting());  // confirmed, then lifted by the tool

  recorder->pauseImmediately();
  recorder->resumeAfterConfirmation();
  EXPECT_TRUE(recorder->collecting());
}

TEST_F(RecorderTest, ActionsDuringAReadWinOverTheStaleContent) {
  // What runs once right after the named step read the configuration file.
  std::string step;
  std::function<void()> action;
  recorder->afterConfigRead = [&](std::string_view done) {
    if (done == step && action)
      std::exchange(action, nullptr)();
  };

  // A pause between configure's read and its write makes it fail and leaves the file alone.
  step = "configure";
  action = [&] { recorder->pauseImmediately(); };
  EXPECT_EQ(recorder->configure(true, false, std::nullopt), std::error_code(EAGAIN, std::generic_category()));
  EXPECT_FALSE(fs::exists(config()));

  // A reload that read "enabled" before the user turned collection off does not turn it back on.
  recorder->resumeAfterConfirmation();
  enable();
  step = "reload";
  action = [&] { EXPECT_FALSE(recorder->configure(false, false, std::nullopt)); };
  recorder->reload();
  EXPECT_FALSE(recorder->collecting());

  // A flush whose read was overtaken writes nothing and keeps its items for the next one.
  enable();
  recorder->record(word());
  step = "flush";
  action = [&] { EXPECT_FALSE(recorder->configure(true, true, "codex")); };
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_FALSE(fs::exists(day("2023-11-14")));
  EXPECT_EQ(recorder->status(),
            "로컬 수집 켜짐 · 이번 실행 저장 0건 · 대기 1건\n자동 시험 결과가 아직 없습니다.");
  recorder->flushSoon();
  queue.runUntilIdle();
  EXPECT_TRUE(fs::exists(day("2023-11-14")));
}

TEST_F(RecorderTest, AFailedFlushIsTheStatusUntilAWriteSucceeds) {
  enable();
  fs::remove_all(folder() / "typing");
  test::write_file(folder() / "typing", "not a folder");
  recorder->record(word());
  queue.advance(AdaptiveLearning::flushDelay);
  const std::string failure = "저장하지 못했습니다. 설정과 폴더 권한을 확인해 주세요.";
  EXPECT_EQ(recorder->status(), failure);
  recorder->reload();
  EXPECT_EQ(recorder->status(), failure);
  EXPECT_FALSE(recorder->configure(true, false, std::nullopt));
  EXPECT_TRUE(recorder->status().starts_with("로컬 수집 켜짐"));
}

TEST_F(RecorderTest, TheStatusOfTheAutomaticChecks) {
  const fs::path latest = folder() / "adaptive-latest.json";
  const std::string cadence = "\n점검 주기: Mac이 깨어 있는 동안 15분 · 근거가 있을 때만 시험·반영";
  test::write_file(latest, R"({"schema":1,"status":"held","reason":"final_rejected"})");
  recorder->reload();
  EXPECT_EQ(recorder->status(),
            "로컬 수집 꺼짐 · 입력 내용을 새로 저장하지 않습니다.\n마지막 자동 시험: 표시 회귀로 보류" +
                cadence +
                "\n최근 점검 시각: 확인되지 않음\n상세 통계: 다음 15분 점검부터 집계합니다.\n"
                "이번 AI 제안: 호출하지 않음 · 로컬 근거 확인 단계\n정확도 향상률: 아직 측정하지 않음");

  // 2023-11-14 21:42:20 is 31 minutes before the clock; 21:43:20 exactly 30.
  test::write_file(latest,
                   R"({"schema":1,"status":"applied","at":"2023-11-14T21:42:20.5Z","advisor":{},)"
                   R"("statistics":{"since":"2023-11-01T00:00:00+09:00","checks":1000000000,"trials":-1,)"
                   R"("applied":1000000001,"held":2.5,"improved_cases":3,)"
                   R"("typing":{"words":120,"manual_choices":4,"automatic_flips":7,"retypes":2},)"
                   R"("evidence":{"window_days":30,"sessions":5}}})");
  recorder->reload();
  EXPECT_EQ(
      recorder->status(),
      "로컬 수집 꺼짐 · 입력 내용을 새로 저장하지 않습니다.\n마지막 자동 시험: 검증한 보정 적용" + cadence +
          "\n최근 점검: 11/14 21:42 · 최근 점검 지연(잠자기·예약 상태 확인)"
          "\n최근 30일: 입력 120단어 · 직접 선택 4회"
          "\n검증된 교정 집계 전건 · 5세션 · 적용 중인 자동 규칙 집계 전개"
          "\n근거 세션: 학습 집계 전 · 개발 평가 집계 전 · 최종 평가 집계 전"
          "\n10/31 15:00 이후: 점검 1000000000회 · 시험 집계 전개 · 반영 집계 전회 · 보류 집계 전회"
          "\n채택 시험에서 개선된 사례 3건 · 기각 후보 집계 전개"
          "\n표시 언어 변경 7회 · 삭제 후 재입력 2회 (오류 횟수와 다름)"
          "\n이번 AI 제안: 로컬 검증과 별도로 처리 · 단어 원문 전송 없음\n정확도 향상률: 아직 측정하지 않음");

  test::write_file(latest, R"({"schema":1,"status":"nothing","at":"2023-11-14T21:43:20Z"})");
  recorder->reload();
  EXPECT_NE(
      recorder->status().find("\n마지막 자동 시험: 다음 점검 대기" + cadence + "\n최근 점검: 11/14 21:43\n"),
      std::string::npos);

  for (const char* unreadable : {R"({"schema":2})", "[1]", "{"}) {
    test::write_file(latest, unreadable);
    recorder->reload();
    EXPECT_EQ(recorder->status(),
              "로컬 수집 꺼짐 · 입력 내용을 새로 저장하지 않습니다.\n자동 시험 상태를 읽지 못했습니다.");
  }
}

TEST_F(RecorderTest, OutcomeLines) {
  struct Case {
    const char* status;
    const char* reason;
    const char* text;
  };
  const Case cases[] = {
      {"retired", "", "이전 자동 보정 해제"},
      {"rolled-back", "x", "이전 자동 보정 복구"},
      {"validated", "", "검증 완료"},
      {"disabled", "", "자동 개선 꺼짐"},
      {"paused", "", "학습 일시 중지"},
      {"unchanged", "", "새 보정 없음"},
      {"held", "no_candidates", "교정 근거 대기"},
      {"held", "final_cohort_consumed", "새 최종 근거 대기"},
      {"held", "development_rejected", "표시 회귀로 보류"},
      {"held", "other", "다음 점검 대기"},
      {"", "", "다음 점검 대기"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdaptiveLearning::outcome(c.status, c.reason), std::string("마지막 자동 시험: ") + c.text)
        << c.status;
}

}  // namespace
}  // namespace gareum::app

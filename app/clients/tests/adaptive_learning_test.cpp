// The typing-evidence recorder: merging, the delayed flush, exact day-file lines, the size cap,
// pruning, refused links and a busy dictionary lock.
#include <gtest/gtest.h>

#include "adaptive_learning_fixture.h"
#include "platform/files.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSession = "00000000-0000-4000-8000-000000000001";

std::string metricsLine(std::string_view day,
                        int id,
                        int words,
                        int flips = 0,
                        int retypes = 0,
                        int manual = 0,
                        std::string_view session = kSession) {
  char text[320];
  std::snprintf(
      text, sizeof text,
      "{\"automatic_flips\":%d,\"day\":\"%.*s\",\"id\":\"00000000-0000-4000-8000-%012d\",\"kind\":"
      "\"metrics\",\"manual_choices\":%d,\"retypes\":%d,\"schema\":1,\"session\":\"%.*s\",\"words\":%d}\n",
      flips, static_cast<int>(day.size()), day.data(), id, manual, retypes, static_cast<int>(session.size()),
      session.data(), words);
  return text;
}

std::string choiceLine(int id, std::string_view keys, std::string_view word) {
  return "{\"day\":\"2023-11-14\",\"id\":\"00000000-0000-4000-8000-" +
         std::string(12 - std::to_string(id).size(), '0') + std::to_string(id) + "\",\"keys\":\"" +
         std::string(keys) + "\",\"kind\":\"manual_choice\",\"schema\":1,\"session\":\"" +
         std::string(kSession) + "\",\"word\":\"" + std::string(word) + "\"}\n";
}

platform::FileLock holdDictionaryLock(const fs::path& appData) {
  return platform::FileLock::acquire(appData / ".dictionary.lock", platform::FileLock::Kind::exclusive,
                                     platform::FileLock::Wait::fail);
}

TEST_F(RecorderTest, NothingIsKeptBeforeAConfigurationIsInstalled) {
  test::write_file(config(), R"({"schema":1,"enabled":true})");
  EXPECT_FALSE(recorder->collecting());
  recorder->record(word());
  queue.advance(10);
  EXPECT_FALSE(fs::exists(folder() / "typing"));
  recorder->reload();
  EXPECT_TRUE(recorder->collecting());
}

TEST_F(RecorderTest, WordsOfOneSessionAndDayMergeIntoOneLineWrittenTwoSecondsLater) {
  enable();
  // configure used the UUIDs 2 (its temporary file); lines take 3 on.
  for (int i = 0; i < 10; ++i)
    recorder->record(word(1, i % 2, 0));
  EXPECT_EQ(recorder->status(),
            "로컬 수집 켜짐 · 이번 실행 저장 0건 · 대기 1건\n자동 시험 결과가 아직 없습니다.");
  queue.advance(AdaptiveLearning::flushDelay - 0.001);
  EXPECT_FALSE(fs::exists(folder() / "typing"));
  queue.advance(0.001);
  EXPECT_EQ(test::read_file(day("2023-11-14")), metricsLine("2023-11-14", 3, 10, 10, 5));
  EXPECT_EQ(test::mode_of(day("2023-11-14")), 0600u);
  EXPECT_EQ(test::mode_of(folder() / "typing"), 0700u);
  EXPECT_EQ(test::mode_of(folder()), 0700u);

  // After the flush, a new item; a new session and local midnight each start another.
  recorder->record(word());
  recorder->newSession();  // UUID 4
  recorder->record(word(0, 0, 1));
  clock = 1'700'006'400.0;  // 2023-11-15 00:00:00
  recorder->record(word());
  recorder->record(word(-5, -5, -5));  // negative counts add nothing; one more word
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_EQ(test::read_file(day("2023-11-14")),
            metricsLine("2023-11-14", 3, 10, 10, 5) + metricsLine("2023-11-14", 5, 1) +
                metricsLine("2023-11-14", 6, 1, 0, 0, 1, "00000000-0000-4000-8000-000000000004"));
  EXPECT_EQ(test::read_file(day("2023-11-15")),
            metricsLine("2023-11-15", 7, 2, 0, 0, 0, "00000000-0000-4000-8000-000000000004"));
  EXPECT_EQ(recorder->status(),
            "로컬 수집 켜짐 · 이번 실행 저장 4건 · 대기 0건\n자동 시험 결과가 아직 없습니다.");
}

TEST_F(RecorderTest, ManualChoicesAreWrittenAsTheyCameAndInvalidRecordsAreDropped) {
  enable();
  recorder->record(choice("dkssud", "안녕"));
  recorder->record(choice("a", "a"));
  AdaptiveEvidence unknownKind = word();
  unknownKind.kind = "word";
  recorder->record(unknownKind);
  AdaptiveEvidence noWord = choice("rk", "가");
  noWord.word.reset();
  recorder->record(noWord);
  recorder->record(word());
  recorder->record(choice("Gareum", "Gareum"));
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_EQ(
      test::read_file(day("2023-11-14")),
      choiceLine(3, "dkssud", "안녕") + metricsLine("2023-11-14", 4, 1) + choiceLine(5, "Gareum", "Gareum"));

  recorder->recordingAllowed = [] { return false; };
  recorder->record(word());
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_EQ(recorder->status(),
            "로컬 수집 켜짐 · 이번 실행 저장 3건 · 대기 0건\n자동 시험 결과가 아직 없습니다.");
}

TEST_F(RecorderTest, TheQueueHoldsAtMost256Items) {
  enable();
  for (std::size_t i = 0; i < AdaptiveLearning::queueLimit + 1; ++i)
    recorder->record(i % 2 ? word() : choice("rk", "가"));
  EXPECT_EQ(recorder->status(),
            "로컬 수집 켜짐 · 이번 실행 저장 0건 · 대기 256건\n자동 시험 결과가 아직 없습니다.");
  queue.advance(AdaptiveLearning::flushDelay);
  std::string written = test::read_file(day("2023-11-14"));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 256);
}

TEST_F(RecorderTest, APauseDiscardsWhatWasPending) {
  enable();
  recorder->record(word());
  recorder->pauseImmediately();
  EXPECT_FALSE(recorder->collecting());
  recorder->record(word());
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_FALSE(fs::exists(day("2023-11-14")));
  EXPECT_TRUE(recorder->status().starts_with("학습 일시 중지 · 입력 수집과 저장도 멈췄습니다.\n"));
}

TEST_F(RecorderTest, ADayFileStopsGrowingAtOneMebibyte) {
  enable();
  const std::string line = choiceLine(3, "dkssud", "안녕");
  test::write_file(day("2023-11-14"), std::string(AdaptiveLearning::dailyLimit - line.size(), 'x'));
  recorder->record(choice("dkssud", "안녕"));
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_EQ(fs::file_size(day("2023-11-14")), AdaptiveLearning::dailyLimit);  // fits exactly
  recorder->record(choice("dkssud", "안녕"));
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_EQ(fs::file_size(day("2023-11-14")), AdaptiveLearning::dailyLimit);  // dropped, no error
  EXPECT_TRUE(recorder->status().starts_with("로컬 수집 켜짐 · 이번 실행 저장 1건"));
}

TEST_F(RecorderTest, OldDayFilesArePrunedUnderTheDictionaryLock) {
  enable();
  const char* kept[] = {"2023-10-16.jsonl", "notaday.jsonl", "2000-01-01.txt", "2023-02-30.jsonl"};
  const char* pruned[] = {"2023-10-15.jsonl", "2000-01-01.jsonl"};
  for (const char* name : kept)
    test::write_file(folder() / "typing" / name, "x\n");
  for (const char* name : pruned)
    test::write_file(folder() / "typing" / name, "x\n");
  {
    platform::FileLock busy = holdDictionaryLock(appData.path());
    ASSERT_TRUE(busy.locked());
    recorder->flushSoon();
    queue.runUntilIdle();
    for (const char* name : pruned)
      EXPECT_TRUE(fs::exists(folder() / "typing" / name)) << name;
  }
  recorder->flushSoon();
  queue.runUntilIdle();
  for (const char* name : kept)
    EXPECT_TRUE(fs::exists(folder() / "typing" / name)) << name;
  for (const char* name : pruned)
    EXPECT_FALSE(fs::exists(folder() / "typing" / name)) << name;
  EXPECT_EQ(test::mode_of(appData / ".dictionary.lock"), 0600u);
  EXPECT_TRUE(recorder->status().starts_with("로컬 수집 켜짐"));
}

TEST_F(RecorderTest, LinksAndOtherFilesInPlaceOfTheFilesFailTheFlush) {
  enable();
  test::TempFolder elsewhere("gareum-elsewhere");
  const std::string failure = "저장하지 못했습니다. 설정과 폴더 권한을 확인해 주세요.";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& typing, const fs::path& target);
  };
  const Case cases[] = {
      {"the day folder is a link",
       [](const fs::path& typing, const fs::path& target) { fs::create_directory_symlink(target, typing); }},
      {"the day file is a link",
       [](const fs::path& typing, const fs::path& target) {
         fs::create_directories(typing);
         fs::create_symlink(target / "evidence.jsonl", typing / "2023-11-14.jsonl");
       }},
      {"the day file is a folder",
       [](const fs::path& typing, const fs::path&) { fs::create_directories(typing / "2023-11-14.jsonl"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder() / "typing");
    c.plant(folder() / "typing", elsewhere.path());
    recorder->record(word());
    queue.advance(AdaptiveLearning::flushDelay);
    EXPECT_EQ(recorder->status(), failure);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
  fs::remove_all(folder() / "typing");
  recorder->record(word());
  queue.advance(AdaptiveLearning::flushDelay);
  EXPECT_TRUE(recorder->status().starts_with("로컬 수집 켜짐"));
}

TEST_F(RecorderTest, AManualChoiceWaitsForABusyDictionaryLockAheadOfNewerItems) {
  enable();
  {
    platform::FileLock busy = holdDictionaryLock(appData.path());
    recorder->record(choice("dkssud", "안녕"));
    recorder->record(word());
    queue.advance(AdaptiveLearning::flushDelay);
    EXPECT_EQ(test::read_file(day("2023-11-14")), metricsLine("2023-11-14", 3, 1));
    recorder->record(choice("rk", "가"));
  }
  queue.advance(AdaptiveLearning::flushDelay);  // the retry was scheduled at once
  EXPECT_EQ(test::read_file(day("2023-11-14")),
            metricsLine("2023-11-14", 3, 1) + choiceLine(4, "dkssud", "안녕") + choiceLine(5, "rk", "가"));

  // A pause in between drops the retried choice.
  {
    platform::FileLock busy = holdDictionaryLock(appData.path());
    recorder->record(choice("sk", "나"));
    queue.advance(AdaptiveLearning::flushDelay);
  }
  recorder->pauseImmediately();
  recorder->resumeAfterConfirmation();
  queue.advance(AdaptiveLearning::flushDelay * 2);
  EXPECT_EQ(test::read_file(day("2023-11-14")).find("\"word\":\"나\""), std::string::npos);
}

}  // namespace
}  // namespace gareum::app

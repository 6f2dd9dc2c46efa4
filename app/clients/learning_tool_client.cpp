// The learning-tool client: one process per command, its output read whole under a watchdog.
#include "clients/learning_tool_client.h"

#include <array>
#include <utility>

#include "clients/data_folder.h"
#include "clients/tool_watchdog.h"
#include "platform/bundle.h"
#include "platform/processes.h"

namespace gareum::app {
namespace {

using platform::ReadOutcome;

// Runs the learning tool once per command and turns its output, or whatever went wrong, into a
// LearningEnvelope. The client's run puts a job on its serial queue; there runTool spawns the
// process, reads its output under a watchdog and has the envelope checked. The job then calls
// finish, which send supplies to decode the record, and hands the task it returns to the main
// queue. The message and reason functions stand apart from this path and turn failure codes and
// run reasons into Korean texts.
constexpr std::size_t kReadChunk = 64 * 1024;

// A path as the tool takes it: absolute, without a trailing separator.
std::string plainPath(const std::filesystem::path& path) {
  std::string text = path.string();
  // The size test keeps the root: "/" stays as it is, while "/a/b//" becomes "/a/b".
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

struct Text {
  std::string_view key;
  std::string_view text;
};

constexpr std::string_view kConnection =
    "학습 도구에 연결하지 못했습니다. 학습 도구가 포함된 빌드에서 다시 시도해 주세요.";
// The ten seconds named here must follow LearningClient::deadline, which is set separately.
constexpr std::string_view kTimeout =
    "학습 도구가 10초 안에 끝나지 않아 멈췄습니다. 진행한 만큼은 저장되어 다음에 이어 갑니다.";
constexpr std::string_view kGeneral = "학습 도구가 요청을 처리하지 못했습니다.";
constexpr std::string_view kDictionaryUnsafe = "사전 파일을 안전하게 바꿀 수 없어 그대로 두었습니다.";

// The size must equal the number of rows: more rows do not compile, and fewer would leave rows
// with an empty key for an empty code to match.
constexpr std::array<Text, 22> kCodeTexts{{
    {"busy", "다른 학습 작업이 진행 중입니다. 잠시 후 다시 시도해 주세요."},
    {"state_corrupt",
     "학습 기록 파일을 읽지 못했습니다. 손상된 파일은 지우거나 덮어쓰지 않고 그대로 두었습니다."},
    {"state_unsafe", "학습 기록 폴더나 파일이 바로가기(심볼릭 링크)로 바뀌어 있어 열지 않았습니다."},
    {"state_unavailable", "학습 기록 폴더에 저장하지 못했습니다. 디스크 공간과 권한을 확인해 주세요."},
    {"state_too_large", "학습 기록이 너무 커져 저장하지 않았습니다. 이전 기록은 그대로 두었습니다."},
    {"source_refused", "AI 대화 기록, 가름 자체 데이터, AI 작업 폴더는 학습 자료로 쓸 수 없습니다."},
    {"source_too_broad", "너무 넓은 폴더입니다. 문서가 들어 있는 하위 폴더를 골라 주세요."},
    {"source_symlink", "바로가기(심볼릭 링크)는 쓸 수 없습니다. 원래 폴더나 파일을 골라 주세요."},
    {"source_missing", "고른 폴더나 파일을 찾지 못했습니다."},
    {"source_too_large", "1MB 이하의 파일만 쓸 수 있습니다."},
    {"transcript_refused", "대화 기록(JSON·JSONL) 파일은 누가 쓴 글인지 구분할 수 없어 쓰지 않습니다."},
    {"unsupported_type", ".txt 또는 .md 파일만 쓸 수 있습니다."},
    {"too_many_sources", "학습 자료는 64개까지 고를 수 있습니다."},
    {"not_found", "목록이 바뀌었습니다. 다시 불러온 뒤 선택해 주세요."},
    {"not_due", "다시 확인은 처음 답한 뒤 24시간이 지나야 할 수 있습니다."},
    {"full", "확인할 사례가 너무 많습니다. 먼저 쌓인 사례를 확인해 주세요."},
    {"dictionary_changed", "사전 파일이 방금 바뀌어 적용을 멈췄습니다. 다시 시도해 주세요."},
    {"dictionary_format",
     "사전 파일 끝에 줄바꿈이 없거나 학습 구역 표시가 깨져 있어 사전을 바꾸지 않았습니다."},
    {"dictionary_unsafe", kDictionaryUnsafe},
    {"dictionary_unavailable", kDictionaryUnsafe},
    {"memory_unreadable", "개인 선택 기록(words.json)이나 사전을 읽지 못해 이번 학습을 멈췄습니다."},
    {"leakage_detected", "평가 자료가 후보 만들기에 섞인 흔적이 있어 이번 학습을 멈췄습니다."},
}};

constexpr std::array<Text, 9> kReasonLabels{{
    {"time_budget", "시간 한도 초과"},
    {"memory_budget", "메모리 한도 초과"},
    {"labels_insufficient", "확인한 평가 사례 부족"},
    {"no_candidates", "새 후보 없음"},
    {"no_improvement", "개선 없음"},
    {"regression", "맞던 사례를 틀리게 함"},
    {"guard_regression", "공개 보호 단어를 틀리게 함"},
    {"no_new_evidence", "같은 후보를 같은 사례로 이미 심사함"},
    {"memory_changed", "심사 중 사전·선택 기록이 바뀜"},
}};

template <std::size_t N>
std::optional<std::string> lookUp(const std::array<Text, N>& table, std::string_view key) {
  for (const Text& entry : table) {
    if (entry.key == key)
      return std::string(entry.text);
  }
  return std::nullopt;
}

// One run of the tool: its envelope, or the failure that came first.
LearningEnvelope runTool(const platform::SpawnOptions& options) {
  std::shared_ptr<platform::ChildProcess> process = platform::ChildProcess::spawn(options).child;
  if (!process)
    return LearningError{LearningError::Kind::connection, {}};
  // The deadline counts from here, after the spawn, so the time a command spent waiting in the
  // queue does not use it up.
  ToolWatchdog watchdog(process, platform::uptime() + LearningClient::deadline);
  std::string output;
  std::optional<LearningError> failure;
  while (true) {
    platform::ReadResult read = watchdog.readSome(kReadChunk);
    if (read.outcome == ReadOutcome::end)
      break;
    if (read.outcome != ReadOutcome::data) {
      failure = LearningError{LearningError::Kind::connection, {}};
      break;
    }
    output += read.bytes;
    // Exactly 4,194,304 bytes still pass; more ends the reading as an invalid reply, so the buffer
    // cannot grow without bound.
    if (output.size() > LearningClient::outputLimit) {
      failure = LearningError{LearningError::Kind::invalidReply, {}};
      break;
    }
  }
  // Reaching the end of the output does not show that the tool finished in time, so a fired
  // watchdog discards even complete-looking output. Read failures and oversized output skip this
  // step and keep their own kind.
  if (!failure) {
    watchdog.waitForExit();
    if (watchdog.fired())
      failure = LearningError{LearningError::Kind::timeout, {}};
  }
  // No process outlives its command.
  if (process->running())
    stopTool(process);
  if (failure)
    return *failure;
  return readLearningEnvelope(output);
}

}  // namespace

LearningClient::LearningClient(std::filesystem::path executable,
                               std::filesystem::path state,
                               std::filesystem::path appData)
    : executable_(std::move(executable)),
      state_(std::move(state)),
      appData_(std::move(appData)),
      queue_(platform::mainQueue().makeSerialQueue("Gareum.learning")) {}

LearningClient LearningClient::bundled() {
  std::filesystem::path appData = applicationDataFolder();
  return LearningClient(platform::mainBundle().toolPath("gareum-learn"), appData / "Learning", appData);
}

void LearningClient::run(std::vector<std::string> words,
                         std::function<platform::Task(LearningEnvelope)> finish) {
  platform::SpawnOptions options;
  options.executable = executable_;
  options.arguments = {"--state", plainPath(state_), "--app-data", plainPath(appData_)};
  options.arguments.insert(options.arguments.end(), std::make_move_iterator(words.begin()),
                           std::make_move_iterator(words.end()));
  // Only standard output is piped: it alone forms the reply, and error text that is not read here
  // cannot fill a pipe and block the tool.
  options.input = platform::Stream::null;
  options.output = platform::Stream::pipe;
  options.error = platform::Stream::null;
  // The job holds its own copies: it runs to its end even when the client is gone.
  queue_->async([options = std::move(options), finish = std::move(finish)] {
    // The flag is shared by all clients and their queues, so the call is made once per process,
    // before the first tool started here.
    static std::once_flag brokenPipes;
    std::call_once(brokenPipes, platform::ignoreBrokenPipes);
    // finish itself runs on this queue, so decoding stays off the main queue. Posting from jobs
    // that run one after another keeps the completions in call order.
    platform::mainQueue().async(finish(runTool(options)));
  });
}

std::string LearningClient::message(const LearningError& error) {
  switch (error.kind) {
    case LearningError::Kind::service:
      return message(error.code);
    case LearningError::Kind::timeout:
      return std::string(kTimeout);
    // A reply that cannot be used shows the same text as a tool that cannot be reached.
    case LearningError::Kind::connection:
    case LearningError::Kind::invalidReply:
      break;
  }
  return std::string(kConnection);
}

std::string LearningClient::message(std::string_view code) {
  return lookUp(kCodeTexts, code).value_or(std::string(kGeneral));
}

// Tries the run labels first and the failure codes second: "time_budget" gives its label, "busy"
// the text for that code, and an unknown reason the general text.
std::string LearningClient::reason(std::string_view reason) {
  if (reason.empty())
    return {};
  if (std::optional<std::string> label = lookUp(kReasonLabels, reason))
    return *label;
  return message(reason);
}

}  // namespace gareum::app

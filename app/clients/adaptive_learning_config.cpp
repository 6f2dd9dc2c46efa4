// The recorder's configuration and status: adaptive-config.json with its revision protocol, the
// learning tool's pause, the status of the automatic checks and the texts built from them.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "clients/adaptive_learning.h"
#include "framework/reply_fields.h"
#include "platform/files.h"
#include "platform/process_info.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostDepth = 512;
constexpr double kLateCheckSeconds = 1800;
constexpr std::int64_t kMostCount = 1'000'000'000;
constexpr std::string_view kUnreadableStatus = "자동 시험 상태를 읽지 못했습니다.";

std::error_code errorOf(int number) {
  return std::error_code(number, std::generic_category());
}

bool isTrue(const json::Value& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Whether the object's "schema" is the integer 1.
bool schemaOne(const json::Value& object) {
  auto schema = object.find("schema");
  std::int64_t number = 0;
  return schema != object.end() && ReplyFields::readInteger(*schema, number) && number == 1;
}

// Parses an internet date-time ("2024-05-01T09:30:00.250Z", "…+09:00"), with or without fractional
// seconds, into seconds since 1970.
std::optional<double> internetDate(const json::Value* value) {
  if (value == nullptr || !value->is_string())
    return std::nullopt;
  const std::string text = value->get<std::string>();
  int year, month, day, hour, minute, second, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                  &used) != 6 ||
      used != 19)
    return std::nullopt;
  std::size_t position = 19;
  double fraction = 0;
  if (position < text.size() && text[position] == '.') {
    std::size_t digits = position + 1;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
      ++digits;
    if (digits == position + 1)
      return std::nullopt;
    fraction = std::stod("0" + text.substr(position, digits - position));
    position = digits;
  }
  int offset = 0;
  std::string_view zone = std::string_view(text).substr(position);
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int zoneHour = 0, zoneMinute = 0, zoneUsed = 0;
    if (std::sscanf(std::string(zone.substr(1)).c_str(), "%2d:%2d%n", &zoneHour, &zoneMinute, &zoneUsed) !=
            2 ||
        zoneUsed != 5)
      return std::nullopt;
    offset = (zoneHour * 3600 + zoneMinute * 60) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  std::tm checked = parts;
  std::time_t seconds = ::timegm(&checked);
  if (checked.tm_mday != day || checked.tm_mon != month - 1)
    return std::nullopt;
  return static_cast<double>(seconds) - offset + fraction;
}

// "M/d HH:mm" in the local time zone.
std::string dateLabel(double seconds) {
  std::time_t time = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  ::localtime_r(&time, &parts);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d %02d:%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min);
  return text;
}

// A count from 0 to 1,000,000,000 in digits; anything else "집계 전".
std::string count(const json::Value& object, std::string_view key) {
  auto found = object.find(key);
  std::int64_t number = -1;
  if (found == object.end() || !ReplyFields::readInteger(*found, number) || number < 0 || number > kMostCount)
    return "집계 전";
  return std::to_string(number);
}

const json::Value& objectMember(const json::Value& object, std::string_view key) {
  static const json::Value empty = json::Value::object();
  auto found = object.find(key);
  return found != object.end() && found->is_object() ? *found : empty;
}

const json::Value* member(const json::Value& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string stringMember(const json::Value& object, std::string_view key) {
  const json::Value* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

struct Outcome {
  std::string_view status;
  std::string_view text;
};

constexpr std::array<Outcome, 7> kOutcomes{{
    {"applied", "검증한 보정 적용"},
    {"retired", "이전 자동 보정 해제"},
    {"rolled-back", "이전 자동 보정 복구"},
    {"validated", "검증 완료"},
    {"disabled", "자동 개선 꺼짐"},
    {"paused", "학습 일시 중지"},
    {"unchanged", "새 보정 없음"},
}};

}  // namespace

AdaptiveLearning::ConfigRead AdaptiveLearning::readConfig() const {
  const fs::path path = folder_ / "adaptive-config.json";
  ConfigRead read;
  std::error_code error;
  if (!fs::exists(path, error))
    return read;
  platform::FileContents contents = platform::readFile(path, configLimit);
  switch (contents.status) {
    case platform::ReadStatus::ok:
      break;
    case platform::ReadStatus::tooLarge:
      read.damaged = true;
      [[fallthrough]];
    case platform::ReadStatus::symbolicLink:
    case platform::ReadStatus::notRegular:
      read.error = errorOf(EINVAL);
      return read;
    case platform::ReadStatus::missing:
    case platform::ReadStatus::failed:
      read.error = errorOf(contents.number != 0 ? contents.number : EIO);
      return read;
  }
  std::optional<json::Value> value = json::parse(contents.bytes, kMostDepth);
  read.damaged = true;
  if (!value) {
    read.error = errorOf(EILSEQ);
    return read;
  }
  if (!value->is_object() || !schemaOne(*value)) {
    read.error = errorOf(EINVAL);
    return read;
  }
  read.damaged = false;
  read.config = std::move(*value);
  return read;
}

bool AdaptiveLearning::readServicePaused() const {
  const fs::path path = folder_.parent_path() / "Learning/state.json";
  std::error_code error;
  if (!fs::exists(path, error) && !error)
    return false;
  platform::FileContents contents = platform::readFile(path, stateLimit);
  if (contents.status != platform::ReadStatus::ok)
    return true;
  std::optional<json::Value> value = json::parse(contents.bytes, kMostDepth);
  if (!value || !value->is_object())
    return true;
  const json::Value* paused = member(*value, "paused");
  return paused == nullptr || !paused->is_boolean() || paused->get<bool>();
}

std::string AdaptiveLearning::readLatestStatus() {
  platform::FileContents contents = platform::readFile(folder_ / "adaptive-latest.json", configLimit);
  if (contents.status == platform::ReadStatus::missing)
    return std::string(noLatestStatus);
  if (contents.status != platform::ReadStatus::ok)
    return std::string(kUnreadableStatus);
  std::optional<json::Value> value = json::parse(contents.bytes, kMostDepth);
  if (!value || !value->is_object() || !schemaOne(*value))
    return std::string(kUnreadableStatus);
  return outcome(stringMember(*value, "status"), stringMember(*value, "reason")) + statisticsText(*value);
}

std::string AdaptiveLearning::outcome(std::string_view status, std::string_view reason) {
  std::string text = "마지막 자동 시험: ";
  for (const Outcome& entry : kOutcomes) {
    if (entry.status == status)
      return text.append(entry.text);
  }
  if (status == "held") {
    if (reason == "insufficient_evidence" || reason == "no_candidates" || reason == "no_new_evidence")
      return text.append("교정 근거 대기");
    if (reason == "final_cohort_consumed")
      return text.append("새 최종 근거 대기");
    if (reason == "development_rejected" || reason == "final_rejected")
      return text.append("표시 회귀로 보류");
  }
  return text.append("다음 점검 대기");
}

std::string AdaptiveLearning::statisticsText(const json::Value& latest) {
  std::vector<std::string> lines{"점검 주기: Mac이 깨어 있는 동안 15분 · 근거가 있을 때만 시험·반영"};
  if (std::optional<double> at = internetDate(member(latest, "at"))) {
    std::string line = "최근 점검: " + dateLabel(*at);
    if (now_() - *at > kLateCheckSeconds)
      line += " · 최근 점검 지연(잠자기·예약 상태 확인)";
    lines.push_back(line);
  } else {
    lines.emplace_back("최근 점검 시각: 확인되지 않음");
  }
  const json::Value* statistics = member(latest, "statistics");
  if (statistics != nullptr && statistics->is_object()) {
    const json::Value& s = *statistics;
    const json::Value& typing = objectMember(s, "typing");
    const json::Value& evidence = objectMember(s, "evidence");
    std::optional<double> since = internetDate(member(s, "since"));
    lines.push_back("최근 " + count(evidence, "window_days") + "일: 입력 " + count(typing, "words") +
                    "단어 · 직접 선택 " + count(typing, "manual_choices") + "회");
    lines.push_back("검증된 교정 " + count(evidence, "confirmed_words") + "건 · " +
                    count(evidence, "sessions") + "세션 · 적용 중인 자동 규칙 " +
                    count(evidence, "active_rules") + "개");
    lines.push_back("근거 세션: 학습 " + count(evidence, "train_sessions") + " · 개발 평가 " +
                    count(evidence, "dev_sessions") + " · 최종 평가 " + count(evidence, "final_sessions"));
    lines.push_back((since ? dateLabel(*since) : std::string("집계 시작")) + " 이후: 점검 " +
                    count(s, "checks") + "회 · 시험 " + count(s, "trials") + "개 · 반영 " +
                    count(s, "applied") + "회 · 보류 " + count(s, "held") + "회");
    lines.push_back("채택 시험에서 개선된 사례 " + count(s, "improved_cases") + "건 · 기각 후보 " +
                    count(s, "rejected") + "개");
    lines.push_back("표시 언어 변경 " + count(typing, "automatic_flips") + "회 · 삭제 후 재입력 " +
                    count(typing, "retypes") + "회 (오류 횟수와 다름)");
  } else {
    lines.emplace_back("상세 통계: 다음 15분 점검부터 집계합니다.");
  }
  const json::Value* advisor = member(latest, "advisor");
  lines.emplace_back(advisor != nullptr && advisor->is_object()
                         ? "이번 AI 제안: 로컬 검증과 별도로 처리 · 단어 원문 전송 없음"
                         : "이번 AI 제안: 호출하지 않음 · 로컬 근거 확인 단계");
  lines.emplace_back("정확도 향상률: 아직 측정하지 않음");
  std::string text;
  for (const std::string& line : lines)
    text += "\n" + line;
  return text;
}

std::optional<bool> AdaptiveLearning::install(json::Value config, bool paused, std::uint64_t revision) {
  if (revision != configRevision_ || configWrite_)
    return std::nullopt;
  bool changed = config != config_ || paused != servicePaused_;
  bool before = permitsRecording();
  config_ = std::move(config);
  servicePaused_ = paused;
  if (paused)
    pendingPause_ = false;
  if (!isTrue(config_, "enabled"))
    pendingOptOut_ = false;
  if (!before || !permitsRecording()) {
    pending_.clear();
    ++generation_;
  }
  notePermission();
  ++configRevision_;
  return changed;
}

std::pair<json::Value, bool> AdaptiveLearning::readInstallable() {
  ConfigRead read = readConfig();
  json::Value config = read.error ? json::Value::object() : std::move(read.config);
  bool paused = isTrue(config, "paused") || readServicePaused();
  return {std::move(config), paused};
}

void AdaptiveLearning::reload() {
  std::uint64_t revision;
  {
    std::lock_guard guard(lock_);
    revision = configRevision_;
  }
  auto [config, paused] = readInstallable();
  std::string latest = readLatestStatus();
  if (afterConfigRead)
    afterConfigRead("reload");
  std::optional<bool> installed;
  {
    std::scoped_lock guard(appendLock_, lock_);
    installed = install(std::move(config), paused, revision);
    if (installed)
      latestStatus_ = std::move(latest);
  }
  if (installed && *installed)
    callChanged();
}

std::error_code AdaptiveLearning::configure(bool enabled,
                                            bool aiEnabled,
                                            std::optional<std::string> provider) {
  std::uint64_t revision;
  {
    std::scoped_lock guard(appendLock_, lock_);
    revision = ++configRevision_;
    configWrite_ = revision;
    if (!enabled) {
      pendingOptOut_ = true;
      config_["enabled"] = false;
      pending_.clear();
      ++generation_;
      notePermission();
    }
  }
  if (!enabled)
    callChanged();

  auto fail = [&](std::error_code error) {
    std::lock_guard guard(lock_);
    if (configWrite_ == revision) {
      configWrite_.reset();
      ++configRevision_;
    }
    return error;
  };

  const fs::path path = folder_ / "adaptive-config.json";
  std::error_code ignored;
  // A link in the file's place is refused, dangling or not: the write never goes through one.
  if (fs::is_symlink(fs::symlink_status(path, ignored)))
    return fail(errorOf(EINVAL));
  ConfigRead read = readConfig();
  if (afterConfigRead)
    afterConfigRead("configure");
  // A damaged file is written anew; one that is not a file, or cannot be read, stays as it is.
  if (read.error && !read.damaged)
    return fail(read.error);
  json::Value config = read.error ? json::Value::object() : std::move(read.config);
  config["schema"] = 1;
  config["enabled"] = enabled;
  config["ai_enabled"] = aiEnabled;
  if (provider)
    config["ai_provider"] = *provider == "codex" ? "codex" : "claude";
  if (!config.contains("ai_provider"))
    config["ai_provider"] = "claude";
  std::string data;
  try {
    data = config.dump(2) + "\n";
  } catch (const json::Value::exception&) {
    return fail(errorOf(EILSEQ));
  }

  std::unique_lock appending(appendLock_);
  bool overtaken;
  {
    std::lock_guard guard(lock_);
    overtaken = configRevision_ != revision || configWrite_ != revision;
  }
  if (overtaken) {
    appending.unlock();
    return fail(errorOf(EAGAIN));
  }
  std::error_code error = secureDirectory(folder_);
  if (!error)
    error = atomic(data, path);
  if (error) {
    appending.unlock();
    return fail(error);
  }
  {
    std::lock_guard guard(lock_);
    config_ = std::move(config);
    pendingOptOut_ = false;
    notePermission();
    lastError_.clear();
    configWrite_.reset();
    ++configRevision_;
  }
  appending.unlock();
  callChanged();
  return {};
}

std::error_code AdaptiveLearning::atomic(const std::string& data, const fs::path& target) {
  // What an earlier process left half-written goes at this one's first write.
  std::call_once(sweptTemporaries_, [this] { platform::removeStaleFiles(folder_, ".adaptive-"); });
  const fs::path temporary = folder_ / (".adaptive-" + platform::processInfo().randomUUID());
  std::optional<platform::FileError> failed = platform::replaceFileThrough(target, temporary, data, 0600);
  if (!failed)
    return {};
  if (failed->step.starts_with("create"))
    return errorOf(EACCES);
  if (failed->step.starts_with("rename"))
    return errorOf(EIO);
  return errorOf(failed->number);
}

void AdaptiveLearning::pauseImmediately() {
  {
    std::scoped_lock guard(appendLock_, lock_);
    pendingPause_ = true;
    servicePaused_ = true;
    notePermission();
    pending_.clear();
    ++generation_;
    configWrite_.reset();
    ++configRevision_;
  }
  callChanged();
}

void AdaptiveLearning::resumeAfterConfirmation() {
  {
    std::lock_guard guard(lock_);
    pendingPause_ = false;
    notePermission();
    configWrite_.reset();
    ++configRevision_;
  }
  reload();
}

bool AdaptiveLearning::enabled() {
  std::lock_guard guard(lock_);
  return isTrue(config_, "enabled");
}

bool AdaptiveLearning::aiEnabled() {
  std::lock_guard guard(lock_);
  return isTrue(config_, "ai_enabled");
}

std::string AdaptiveLearning::aiProvider() {
  std::lock_guard guard(lock_);
  auto provider = config_.find("ai_provider");
  return provider != config_.end() && provider->is_string() && provider->get<std::string>() == "codex"
             ? "codex"
             : "claude";
}

std::string AdaptiveLearning::status() {
  std::lock_guard guard(lock_);
  if (!lastError_.empty())
    return "저장하지 못했습니다. 설정과 폴더 권한을 확인해 주세요.";
  if (servicePaused_ || pendingPause_)
    return "학습 일시 중지 · 입력 수집과 저장도 멈췄습니다.\n" + latestStatus_;
  if (permitsRecording())
    return "로컬 수집 켜짐 · 이번 실행 저장 " + std::to_string(stored_) + "건 · 대기 " +
           std::to_string(pending_.size()) + "건\n" + latestStatus_;
  return "로컬 수집 꺼짐 · 입력 내용을 새로 저장하지 않습니다.\n" + latestStatus_;
}

}  // namespace gareum::app

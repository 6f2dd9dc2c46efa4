// The Korean texts of the AI writing client: failure codes, a proposal's flags, processing locations.
#include <algorithm>
#include <optional>
#include <utility>

#include "writing/ai_writing_client.h"

namespace gareum::app {
namespace {

// Turns the codes used by the AI writing client into Korean sentences for display. Failure codes,
// flags and notices are looked up in constant tables by lookUp or a plain scan, while locations
// and providers are told apart by conditions. An unknown failure code or location still gets a
// sentence, but an unknown flag adds nothing. The functions keep no state, so they can be called
// in any order.
constexpr std::pair<std::string_view, std::string_view> kFailureTexts[] = {
    {"no_provider",
     "쓸 수 있는 제공자가 없습니다. Claude Code나 Codex CLI를 설치했거나, 이 기기의 서버를 켰거나, 설정에 "
     "주소·키를 넣었는지 확인하세요."},
    {"consent_required",
     "이 제공자에 글을 보내는 데 동의하지 않았습니다. 패널에서 제공자·처리 위치·보내는 내용을 확인하고 "
     "동의해야 보냅니다."},
    {"no_consented_provider",
     "동의한 제공자 중 지금 쓸 수 있는 것이 없습니다. 동의하지 않은 다른 제공자로 자동 전환하지 않습니다."},
    {"provider_unavailable",
     "선택한 제공자를 찾지 못했습니다. 설정에서 다른 제공자를 고르거나 ‘자동’을 쓰세요."},
    {"provider_launch_failed", "제공자 프로그램을 실행하지 못했습니다."},
    {"provider_error",
     "제공자가 결과를 내지 못했습니다. 로그인 상태(claude · codex)나 모델 이름을 확인하세요."},
    {"provider_auth_failed", "API 키가 거부되었습니다. 설정에서 키를 확인하세요."},
    {"provider_rate_limited", "요청 한도에 걸렸습니다. 잠시 뒤 다시 시도하세요."},
    {"provider_http_error", "제공자 서버가 오류를 돌려주었습니다."},
    {"model_required", "이 제공자에는 모델 이름이 필요합니다. 설정에 모델을 넣으세요."},
    {"insecure_key",
     "API 키는 https로만 보냅니다. 이 기기 밖의 서버라면 설정의 주소를 https://로 시작하게 고치세요."},
    {"refused", "제공자가 이 글의 처리를 거절했습니다."},
    {"timeout", "시간 안에 답이 오지 않아 중단했습니다."},
    {"empty_proposal", "쓸 수 있는 제안이 오지 않았습니다. 다시 시도하거나 다른 제공자를 고르세요."},
    {"invalid_proposal", "쓸 수 있는 제안이 오지 않았습니다. 다시 시도하거나 다른 제공자를 고르세요."},
    {"unclear", "판정이 분명하지 않습니다."},
    {"invalid_text", "글이 비었거나 4,096자(Unicode scalar)를 넘습니다. 잘라서 보내지 않습니다."},
    {"cancelled", "취소했습니다."},
    {"connection", "AI 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드인지 확인하세요."},
};

constexpr std::pair<std::string_view, std::string_view> kFlagTexts[] = {
    {"numbers_changed", "숫자가 달라졌습니다"},
    {"negation_changed", "부정 표현(않·못·없 / not·no)이 달라졌습니다"},
    {"language_changed", "언어가 바뀌었습니다"},
    {"length_ratio", "길이가 크게 달라졌습니다"},
};

// Notices that a flag given more than once still adds once, after the checks' texts.
constexpr std::pair<std::string_view, std::string_view> kNoticeTexts[] = {
    {"session_file_written",
     "제공자가 ‘세션 저장 안 함’을 지키지 않고 기록 파일을 남겼습니다 — 보낸 글이 그 기록에 있을 수 "
     "있습니다. "
     "이 제공자의 동의 철회를 권합니다"},
    {"session_check_incomplete", "세션 기록 폴더가 너무 커서 기록이 남았는지 끝까지 확인하지 못했습니다"},
};

// Scans from the top and gives the first entry whose key matches exactly. The table comes by
// reference so that its length is deduced, and the returned view points into a string literal, so
// it outlives the call.
template <std::size_t count>
std::optional<std::string_view> lookUp(const std::pair<std::string_view, std::string_view> (&table)[count],
                                       std::string_view code) {
  for (const auto& [key, text] : table)
    if (key == code)
      return text;
  return std::nullopt;
}

// The first word of a text whose words are separated by spaces.
std::string_view firstWord(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  // A text that is empty or only spaces has no word. Otherwise leading spaces are skipped: "  ab
  // cd" starts at 2, ends at 4 and gives "ab".
  if (start == std::string_view::npos)
    return {};
  std::size_t end = text.find(' ', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

// An unlisted code is put into the general sentence in parentheses, so it stays visible to the
// user.
std::string AIWritingClient::message(std::string_view code) {
  if (std::optional<std::string_view> text = lookUp(kFailureTexts, code))
    return std::string(*text);
  return "요청을 처리하지 못했습니다 (" + std::string(code) + ").";
}

std::string AIWritingClient::message(AIWritingError error) {
  switch (error) {
    case AIWritingError::cancelled:
      return message("cancelled");
    case AIWritingError::timeout:
      return message("timeout");
    // Errors other than cancelling and timing out share the connection text.
    default:
      return message("connection");
  }
}

// Check texts come in the order of the flags and repeat if a flag does; notices follow in table
// order, once each. So session_check_incomplete, length_ratio, numbers_changed gives the length
// text, the numbers text, then the notice. With nothing to add the result is empty, without the
// leading prompt.
std::string AIWritingClient::flagText(const std::vector<std::string>& flags) {
  std::vector<std::string_view> added;
  for (const std::string& flag : flags)
    if (std::optional<std::string_view> text = lookUp(kFlagTexts, flag))
      added.push_back(*text);
  for (const auto& [notice, text] : kNoticeTexts)
    if (std::find(flags.begin(), flags.end(), notice) != flags.end())
      added.push_back(text);
  if (added.empty())
    return {};
  std::string line = "확인하세요: ";
  for (std::size_t index = 0; index < added.size(); ++index)
    line.append(index == 0 ? "" : " · ").append(added[index]);
  return line;
}

std::string AIWritingClient::locationName(std::string_view location) {
  if (location == "on_device")
    return "기기 내 처리";
  if (location == "remote")
    return "원격 처리";
  return "처리 위치 미확인";
}

// The location decides the sentence, and among remote providers the kind does. Each branch
// returns, so a later one can rely on the earlier tests having failed.
std::string AIWritingClient::whereText(const std::optional<AIProviderInfo>& provider) {
  if (!provider)
    return "처리 위치: 제공자를 고르면 표시합니다";
  std::string line = locationName(provider->location) + " · " + provider->label;
  if (provider->location == "on_device")
    return line + " — 확인한 기기 내 런타임과 모델이 처리합니다";
  // Has to come before the plain remote test, which would otherwise take command-line providers
  // and describe them as billed by usage.
  if (provider->location == "remote" && provider->kind == "cli")
    return line + ": 이 기기에서 실행되지만 선택한 글은 그 서비스의 서버로 갑니다 · 구독 요금 안";
  if (provider->location == "remote") {
    if (!provider->detail.empty())
      line += " (" + provider->detail + ")";
    return line + " · 내 키로 사용량 과금";
  }
  // The first word names a server's address; the Anthropic API's detail names only its key and model.
  std::string_view word = provider->id == "anthropic_api" ? std::string_view() : firstWord(provider->detail);
  if (!word.empty())
    line.append(" ").append(word);
  // Reached for any location other than on_device and remote, which is why the text promises
  // nothing about where the work is done.
  return line +
         " — 127.0.0.1 주소만으로는 이 기기에서 처리하는지 확인할 수 없습니다(다른 곳으로 중계할 수 있음). "
         "원격과 "
         "같이 동의해야 보냅니다";
}

}  // namespace gareum::app

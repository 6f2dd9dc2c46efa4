// Reading the release feed's reply and comparing version texts.
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "framework/address.h"
#include "framework/split.h"
#include "framework/update_check.h"
#include "platform/http.h"

namespace gareum::app {

namespace {

constexpr std::string_view kUnreadable = "릴리스 정보를 읽지 못했습니다.";

// The number a version piece starts with: its leading run of numeric characters read as a decimal
// integer; 0 when the run is empty, holds digits of another script, or is too large.
long long leadingNumber(std::string_view piece) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(piece.data(), piece.size()));
  std::string run;
  for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
    UChar32 character = text.char32At(at);
    if (u_getIntPropertyValue(character, UCHAR_NUMERIC_TYPE) == U_NT_NONE)
      break;
    icu::UnicodeString(character).toUTF8String(run);
  }
  long long number = 0;
  auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), number);
  if (error != std::errc() || end != run.data() + run.size())
    return 0;
  return number;
}

}  // namespace

OlgaeUpdateCheck::Result OlgaeUpdateCheck::interpret(const platform::HttpResponse& response,
                                                     const std::string& current) {
  if (response.error == platform::HttpError::tooLarge)
    return OlgaeError::network(std::string(kUnreadable));
  if (!response.ok())
    return OlgaeError::network(response.message.empty() ? "연결하지 못했습니다." : response.message);
  if (response.status != 200)
    return OlgaeError::network("서버 응답 " + std::to_string(response.status));
  nlohmann::json document = nlohmann::json::parse(response.body, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    return OlgaeError::network(std::string(kUnreadable));
  auto tag = document.find("tag_name");
  if (tag == document.end() || !tag->is_string())
    return OlgaeError::network(std::string(kUnreadable));
  std::string latest = tag->get<std::string>();
  if (!isNewer(latest, current))
    return Outcome::upToDate(current);
  // Only a web page is offered to open: any other kind of address is left out.
  std::optional<std::string> page;
  auto address = document.find("html_url");
  if (address != document.end() && address->is_string() && isWebAddress(address->get<std::string>()))
    page = address->get<std::string>();
  return Outcome::available(std::move(latest), std::move(page));
}

OlgaeUpdateCheck::Components OlgaeUpdateCheck::components(std::string_view version) {
  while (!version.empty() && (version.front() == ' ' || version.front() == '\t'))
    version.remove_prefix(1);
  while (!version.empty() && (version.back() == ' ' || version.back() == '\t'))
    version.remove_suffix(1);
  if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
    version.remove_prefix(1);
  std::vector<std::string_view> halves = splitPieces(version, '-', 2);
  Components components;
  components.isPrerelease = halves.size() == 2;
  if (!halves.empty())
    for (std::string_view piece : splitPieces(halves.front(), '.'))
      components.numbers.push_back(leadingNumber(piece));
  return components;
}

bool OlgaeUpdateCheck::isNewer(std::string_view candidate, std::string_view current) {
  Components mine = components(candidate);
  Components theirs = components(current);
  std::size_t positions = std::max(mine.numbers.size(), theirs.numbers.size());
  for (std::size_t index = 0; index < positions; ++index) {
    long long left = index < mine.numbers.size() ? mine.numbers[index] : 0;
    long long right = index < theirs.numbers.size() ? theirs.numbers[index] : 0;
    if (left != right)
      return left > right;
  }
  return theirs.isPrerelease && !mine.isPrerelease;
}

}  // namespace gareum::app

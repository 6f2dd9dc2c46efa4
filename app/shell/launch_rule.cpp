// The command-line rules and the preview styles.
#include "shell/launch_rule.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "settings/settings_store.h"

namespace gareum::app {
namespace {

// A number written whole, as strtod or strtoll read it, with nothing left over.
template <class Number, class Read>
std::optional<Number> parsed(const std::optional<std::string>& text, Read read) {
  if (!text || text->empty())
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  Number number = read(text->c_str(), &end);
  if (end != text->c_str() + text->size() || errno == ERANGE)
    return std::nullopt;
  return number;
}

struct PreviewRow {
  std::string_view word;
  std::string_view switchKind;
  bool autoLock;
  std::string_view mode;
};

constexpr std::array<PreviewRow, 3> kPreviewStyles = {{
    {"automatic", "single", true, "auto"},
    {"manual-korean", "toggle", false, "korean"},
    {"manual-english", "toggle", false, "english"},
}};

// The longest a field inspection waits; beyond it the request is taken for a mistake.
constexpr double kMostInspectDelay = 3600;

}  // namespace

const std::set<std::string, std::less<>>& LaunchRule::options() {
  static const std::set<std::string, std::less<>> known = {"--check",
                                                           "--diagnose",
                                                           "--dump-menu",
                                                           "--help",
                                                           "--inspect-field",
                                                           "--personal-expressions",
                                                           "--proofreading-demo",
                                                           "--register",
                                                           "--render-about",
                                                           "--render-settings",
                                                           "--settings",
                                                           "--unregister",
                                                           "--version"};
  return known;
}

std::optional<std::string> LaunchRule::unknownOption(const std::vector<std::string>& arguments) {
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument.starts_with("--") && !options().contains(argument) && argument != "--settings-history")
      return argument;
  }
  return std::nullopt;
}

bool LaunchRule::serves(std::int32_t own, const std::vector<std::int32_t>& running) {
  return std::all_of(running.begin(), running.end(), [own](std::int32_t pid) { return pid == own; });
}

bool LaunchRule::has(const std::vector<std::string>& arguments, std::string_view option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::optional<std::string> LaunchRule::value(const std::vector<std::string>& arguments,
                                             std::string_view option) {
  return valueAfter(arguments, option, 1);
}

std::optional<std::string> LaunchRule::valueAfter(const std::vector<std::string>& arguments,
                                                  std::string_view option,
                                                  std::size_t offset) {
  auto found = std::find(arguments.begin(), arguments.end(), option);
  if (found == arguments.end())
    return std::nullopt;
  auto index = static_cast<std::size_t>(found - arguments.begin()) + offset;
  if (index >= arguments.size())
    return std::nullopt;
  return arguments[index];
}

std::int64_t LaunchRule::historyCount(const std::optional<std::string>& text) {
  auto read = [](const char* start, char** end) { return std::strtoll(start, end, 10); };
  return parsed<std::int64_t>(text, read).value_or(50);
}

double LaunchRule::inspectDelay(const std::optional<std::string>& text) {
  auto read = [](const char* start, char** end) { return std::strtod(start, end); };
  std::optional<double> seconds = parsed<double>(text, read);
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > kMostInspectDelay)
    return 3;
  return *seconds;
}

double LaunchRule::renderHeight(const std::optional<std::string>& text) {
  auto read = [](const char* start, char** end) { return std::strtod(start, end); };
  std::optional<double> height = parsed<double>(text, read);
  return height && std::isfinite(*height) ? *height : 760;
}

void previewStyle(const std::optional<std::string>& style) {
  if (!style)
    return;
  auto row = std::find_if(kPreviewStyles.begin(), kPreviewStyles.end(),
                          [&](const PreviewRow& candidate) { return candidate.word == *style; });
  if (row == kPreviewStyles.end())
    return;
  std::shared_ptr<platform::Defaults> defaults = Settings::defaults();
  platform::PropertyDictionary layer = defaults->volatileArguments();
  layer["switchKind"] = std::string(row->switchKind);
  layer["autoLock"] = row->autoLock;
  layer["mode"] = std::string(row->mode);
  defaults->setVolatileArguments(std::move(layer));
}

}  // namespace gareum::app

// The command-line rules of the program: its known options, the usage line, unrecognised options,
// the single-instance rule, argument lookup and the preview styles of the rendering options.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app {

class LaunchRule {
 public:
  LaunchRule() = delete;

  // The 13 option words; "--settings-history" is answered before unknown options are looked for.
  static const std::set<std::string, std::less<>>& options();
  static constexpr std::string_view usage =
      "usage: Gareum [--version | --help | --check | --register | --unregister | --diagnose [reset] | "
      "--settings-history [count] | --settings [tab] | --render-settings <folder> [height] | "
      "--render-about <png> | --dump-menu | --inspect-field [seconds] | --personal-expressions | "
      "--proofreading-demo]";

  // The first argument after element 0 that begins with "--" and is no known option.
  static std::optional<std::string> unknownOption(const std::vector<std::string>& arguments);
  // True when `running` is empty or holds only `own`.
  static bool serves(std::int32_t own, const std::vector<std::int32_t>& running);

  // Whether any argument equals `option` (element 0 included).
  static bool has(const std::vector<std::string>& arguments, std::string_view option);
  // The argument right after the first one equal to `option`; none when it is missing or last.
  static std::optional<std::string> value(const std::vector<std::string>& arguments, std::string_view option);
  // The argument right after `first` arguments past the option; none when there is none.
  static std::optional<std::string> valueAfter(const std::vector<std::string>& arguments,
                                               std::string_view option,
                                               std::size_t offset);

  // "--settings-history": a whole decimal count, 50 when missing or not a number.
  static std::int64_t historyCount(const std::optional<std::string>& text);
  // "--inspect-field": seconds, 3 when missing, not a number, not finite, negative or beyond an hour.
  static double inspectDelay(const std::optional<std::string>& text);
  // "--render-settings": the height in points, 760 when missing or not a number.
  static double renderHeight(const std::optional<std::string>& text);
};

// Writes the three settings of a preview style ("automatic", "manual-korean", "manual-english") into
// the settings' volatile argument layer, merged with what it holds; any other word changes nothing.
void previewStyle(const std::optional<std::string>& style);

}  // namespace gareum::app

// Small text helpers of the personal dictionary files: lines, trimming, and their dates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/property_list.h"

namespace gareum::app::dictionary_text {

// The pieces between line feeds: "a\n" gives "a" and "", the empty text one empty piece.
std::vector<std::string> lines(std::string_view text);
// The pieces joined by line feeds.
std::string join(const std::vector<std::string>& pieces);
// The text without spaces and tabs at both ends (every space separator counts; line breaks stay).
std::string trimmed(std::string_view text);
// The address without surrounding spaces when it is an https address with a host.
std::optional<std::string> validURL(std::string_view text);

// Dates in the application's own JSON files: seconds since 2001-01-01 00:00:00 UTC.
double sinceReference(platform::Date date);
platform::Date fromReference(double seconds);

}  // namespace gareum::app::dictionary_text

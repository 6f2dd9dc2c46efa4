// The standard command-line flags every application of the framework answers alike: --version,
// --dump-menu and --diagnose, with their JSON text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/identity.h"
#include "platform/menu.h"
#include "platform/property_list.h"

namespace gareum::app::OlgaeCLI {

// The flags the framework owns, in the order they are checked.
const std::vector<std::string>& standardFlags();

using MenuProvider = std::function<std::shared_ptr<platform::Menu>()>;
// The health report: JSON-like values (texts, numbers, Booleans, arrays, dictionaries).
using ReportProvider = std::function<platform::PropertyDictionary()>;
using Output = std::function<void(const std::string& text)>;

// Prints the text and a line feed on standard output.
void printLine(const std::string& text);

// Answers the first of the standard flags present in `arguments` (an argument equal to it) and
// returns the exit status; none when no flag applies, with nothing written. --dump-menu applies only
// with a menu provider, --diagnose only with a report provider. `output` is called at most once.
std::optional<std::int32_t> handle(const std::vector<std::string>& arguments,
                                   const OlgaeIdentity& identity,
                                   const MenuProvider& menu = {},
                                   const ReportProvider& diagnose = {},
                                   const Output& output = printLine);
// The same over the process's own arguments.
std::optional<std::int32_t> handle(const OlgaeIdentity& identity,
                                   const MenuProvider& menu = {},
                                   const ReportProvider& diagnose = {},
                                   const Output& output = printLine);

// Whether the value can be written as JSON: an array or a dictionary at the top, and below it only
// texts, finite numbers, Booleans, arrays and dictionaries.
bool isValidJSON(const platform::PropertyValue& value);
// The value as pretty-printed UTF-8 JSON with sorted keys; "{}" when it is not valid JSON or cannot
// be written.
std::string jsonText(const platform::PropertyValue& value);

}  // namespace gareum::app::OlgaeCLI

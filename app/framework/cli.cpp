// The standard flags and the JSON text they print.
#include "framework/cli.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "framework/menu.h"
#include "platform/process_info.h"

namespace gareum::app::OlgaeCLI {

namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// Answers the standard flags: handle() picks one flag, builds its text, passes it to the output
// function and returns the exit status. A provider is called only once its flag has been chosen.
// Menu and report both leave through jsonText(), which checks the whole value before converting
// it, because toJSON() relies on that check.
bool isValidElement(const PropertyValue& value) {
  if (value.is<bool>() || value.is<std::int64_t>() || value.is<std::string>())
    return true;
  // JSON has no notation for infinity or NaN, and nlohmann would write null in their place, so
  // they count as invalid.
  if (const double* number = value.get<double>())
    return std::isfinite(*number);
  if (const PropertyArray* array = value.get<PropertyArray>())
    return std::all_of(array->begin(), array->end(), isValidElement);
  if (const PropertyDictionary* dictionary = value.get<PropertyDictionary>())
    return std::all_of(dictionary->begin(), dictionary->end(),
                       [](const auto& entry) { return isValidElement(entry.second); });
  return false;  // dates and data
}

// Called only on valid values.
nlohmann::json toJSON(const PropertyValue& value) {
  if (const bool* flag = value.get<bool>())
    return *flag;
  if (const std::int64_t* integer = value.get<std::int64_t>())
    return *integer;
  if (const double* number = value.get<double>())
    return *number;
  if (const std::string* text = value.get<std::string>())
    return *text;
  if (const PropertyArray* array = value.get<PropertyArray>()) {
    nlohmann::json elements = nlohmann::json::array();
    for (const PropertyValue& element : *array)
      elements.push_back(toJSON(element));
    return elements;
  }
  nlohmann::json object = nlohmann::json::object();
  // Only a dictionary can be left at this point, which is why the pointer is dereferenced
  // untested. The sorted keys of the output come from nlohmann's default object type.
  for (const auto& [key, element] : *value.get<PropertyDictionary>())
    object[key] = toJSON(element);
  return object;
}

bool present(const std::vector<std::string>& arguments, std::string_view flag) {
  return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::int32_t dumpMenu(const MenuProvider& menu, const Output& output) {
  std::shared_ptr<platform::Menu> shown = menu();
  // No menu and an empty menu are answered alike, with an error object and status 1.
  if (!shown || shown->items().empty()) {
    output(jsonText(PropertyDictionary{{"error", "menu_unavailable"}, {"status", "unknown"}}));
    return 1;
  }
  output(jsonText(OlgaeMenu::json(*shown)));
  return 0;
}

std::int32_t diagnose(const OlgaeIdentity& identity, const ReportProvider& provider, const Output& output) {
  PropertyDictionary report = provider();
  std::map<std::string, std::string> fields = identity.diagnosticFields();
  // Identity facts are written over the report's entries, so a provider cannot replace the version
  // or the bundle under the same key.
  for (const auto& [key, value] : fields)
    report[key] = value;
  auto found = report.find("status");
  const std::string* given = found != report.end() ? found->second.get<std::string>() : nullptr;
  // Copied before the next line overwrites the entry that given points into. A missing, empty or
  // non-text status becomes "unknown", so a Boolean true leads to exit status 1, and so does a
  // text such as "warn".
  std::string status = given != nullptr && !given->empty() ? *given : "unknown";
  report["status"] = status;
  if (isValidJSON(report)) {
    output(jsonText(report));
    return status == "ok" ? 0 : 1;
  }
  // One date or data value anywhere makes the whole report invalid. The fallback then starts again
  // from the identity facts, which are all texts, so it passes the check.
  PropertyDictionary fallback(fields.begin(), fields.end());
  fallback["status"] = "unknown";
  fallback["error"] = "invalid_diagnostic_json";
  output(jsonText(fallback));
  return 1;
}

}  // namespace

const std::vector<std::string>& standardFlags() {
  // handle() tests its own literals and does not read this list, so a new flag has to be added in
  // both places.
  static const std::vector<std::string> flags = {"--version", "--dump-menu", "--diagnose"};
  return flags;
}

void printLine(const std::string& text) {
  // Writes by length, so a null character inside the text does not cut it short.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::optional<std::int32_t> handle(const std::vector<std::string>& arguments,
                                   const OlgaeIdentity& identity,
                                   const MenuProvider& menu,
                                   const ReportProvider& diagnoseProvider,
                                   const Output& output) {
  // The order of these tests decides, not the order of the arguments: "--diagnose --version"
  // prints the version. A flag whose provider is empty is passed over, so "--dump-menu --diagnose"
  // without a menu provider runs the diagnosis.
  if (present(arguments, "--version")) {
    output(identity.summaryLine());
    return 0;
  }
  if (menu && present(arguments, "--dump-menu"))
    return dumpMenu(menu, output);
  if (diagnoseProvider && present(arguments, "--diagnose"))
    return diagnose(identity, diagnoseProvider, output);
  return std::nullopt;
}

std::optional<std::int32_t> handle(const OlgaeIdentity& identity,
                                   const MenuProvider& menu,
                                   const ReportProvider& diagnoseProvider,
                                   const Output& output) {
  return handle(platform::processInfo().arguments(), identity, menu, diagnoseProvider, output);
}

bool isValidJSON(const PropertyValue& value) {
  return (value.is<PropertyArray>() || value.is<PropertyDictionary>()) && isValidElement(value);
}

std::string jsonText(const PropertyValue& value) {
  if (!isValidJSON(value))
    return "{}";
  try {
    return toJSON(value).dump(2);
  } catch (const nlohmann::json::exception&) {
    return "{}";  // a text that is not UTF-8
  }
}

}  // namespace gareum::app::OlgaeCLI

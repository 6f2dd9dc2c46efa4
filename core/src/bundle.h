// The settings bundle: learned words, exception lists and portable settings in one text for export and
// import.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exceptions.h"
#include "json.h"
#include "prefs.h"
#include "store.h"

namespace gareum::bundle {

constexpr std::string_view kKind = "dorudez-bundle";
constexpr std::int32_t kFormat = 1;

// The bundle document as read.
struct Bundle {
  std::int32_t format = kFormat;
  std::string kind{kKind};
  store::Document words;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  json::Value settings = json::Value::object();
};

// The text of the preferences' words, the lists as entered and the settings object (an empty one when
// `settings` is not a JSON object), pretty-printed with two spaces. Never fails.
std::string export_(const prefs::WordPreferences& preferences,
                    const exceptions::Exceptions& lists,
                    std::string_view settings);

// The document in a text (leading U+FEFF skipped), or "parse: " and the reader's description.
std::variant<Bundle, std::string> parse(std::string_view text);

// What an import took: the counts as the bundle carried them, before any merging.
struct Imported {
  std::uint64_t words = 0;
  std::uint64_t keep = 0;
  std::uint64_t convert = 0;
  std::string settings;  // the bundle's settings object, compact, members sorted

  bool operator==(const Imported&) const = default;
};

// Merges the bundle's words (all newer than every word held) and lists into the engine's, or refuses
// with one message and changes nothing.
std::variant<Imported, std::string> import(std::string_view text,
                                           prefs::WordPreferences& preferences,
                                           exceptions::Exceptions& lists);

}  // namespace gareum::bundle

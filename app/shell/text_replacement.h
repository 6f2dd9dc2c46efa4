// The system's text replacements applied to committed words: a table built from the spell checker's
// list, read again at most once a second and rebuilt only when the list changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "input/input_core_types.h"
#include "platform/spell_replacements.h"

namespace gareum::app {

// What the key-handling core's replacement table answers.
class ReplacementLookup {
 public:
  virtual ~ReplacementLookup() = default;
  virtual std::vector<ReplacementMatch> matches(const std::u16string& text) const = 0;
  // At least the matches that may end the text (before closing characters alone).
  virtual std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text) const {
    return matches(text);
  }
  virtual const std::vector<std::string>& shortcuts() const = 0;
};

class TextReplacement {
 public:
  using Source = platform::SpellReplacements::List;  // shortcut → replacement
  using Builder = std::function<std::shared_ptr<const ReplacementLookup>(const Source&)>;

  static constexpr const char* settingsAddress =
      "x-apple.systempreferences:com.apple.Keyboard-Settings.extension";

  explicit TextReplacement(Builder build);
  // The key-handling core's replacement table over the list.
  static std::shared_ptr<const ReplacementLookup> buildTable(const Source& source);

  static bool systemEnabled();
  static std::size_t count();
  std::vector<ReplacementMatch> matches(const std::u16string& text);
  // What the key-handling core needs of them for a committed word: the matches that may end it.
  std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text);
  std::vector<std::string> shortcuts();
  // The same list, one object for as long as the table stands; none while replacements are off.
  std::shared_ptr<const std::vector<std::string>> sharedShortcuts();
  // The correction settings' line about the system list.
  static std::string status();
  static void openSystemSettings();

  // The table in force, read again when the last read is 1 s old or more.
  std::shared_ptr<const ReplacementLookup> table();
  // A task, for any thread, that builds the table for the list as it is then: the first table() takes
  // it instead of building one when the list is still the same (start-up has it made in the background).
  std::function<void()> preparation();

 private:
  struct Cached {
    std::shared_ptr<const ReplacementLookup> table;
    std::shared_ptr<const Source> source;
    double at = 0;
  };
  bool answers(const std::u16string& text) const;
  struct Prepared {
    std::mutex mutex;
    std::shared_ptr<const Source> source;
    std::shared_ptr<const ReplacementLookup> table;
  };
  Builder build_;
  std::optional<Cached> cached_;
  std::shared_ptr<Prepared> prepared_ = std::make_shared<Prepared>();
};

}  // namespace gareum::app

// The decisions of the input-source lock: what a newly selected source calls for, which own source to
// select again, whether a restore was answered, and when and how to tell the user of a secure-input
// hold.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app {

class SourceLockRule {
 public:
  enum class Verdict { ours, other, secure, restore };

  // The raw values are the texts written to the log and to diagnostics event names.
  enum class Outcome { lost, unanswered };
  static std::string_view rawValue(Outcome outcome);

  enum class HoldNotice { away, stuck };
  static std::string_view rawValue(HoldNotice notice);

  // One of the program's input sources as the system reports it.
  struct Source {
    std::string id;
    bool enabled = false;
    bool selectable = false;
    bool operator==(const Source&) const = default;
  };

  // The login window, which also owns the lock screen.
  static constexpr std::string_view loginWindow = "com.apple.loginwindow";
  // The system's own authentication prompts.
  static const std::set<std::string, std::less<>>& systemPrompts();

  // What to do about the newly selected keyboard input source `id`.
  static Verdict verdict(std::string_view id, bool isKeyboardLayout, bool secure);
  // The index of the source to select again: automatic, then Korean, then English, each only when
  // enabled and selectable; none when no source qualifies.
  static std::optional<std::size_t> target(const std::vector<Source>& sources);
  // After a restore: none when it stuck and a client answered.
  static std::optional<Outcome> outcome(bool ours, bool activated);
  // Whether to tell the user that `holder` keeps secure input on while `front` is in front.
  static std::optional<HoldNotice> holdNotice(std::string_view holder,
                                              std::string_view front,
                                              int seconds,
                                              const std::optional<std::string>& lastAway,
                                              bool saidStuck);

  struct Text {
    std::string title;
    std::string detail;
    bool operator==(const Text&) const = default;
  };
  static Text holdText(HoldNotice notice, std::string_view holder, std::string_view holderName);
};

}  // namespace gareum::app

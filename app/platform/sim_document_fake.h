// A simulated client document for tests: the host application's text, selection and marked text, the
// host's own handling of the keys the input method passes on, and knobs for the host behaviours the
// input method has to cope with. Every call of the input method is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_method.h"
#include "platform/text_buffer.h"

namespace gareum::platform {

class FakeMainQueue;

// One call of the input method into the host, with its arguments.
struct HostCall {
  std::string method;                     // "insertText", "setMarkedText", "selectedRange", …
  std::u16string text;                    // the inserted or marked text
  Range range;                            // the replacement range or the range asked about
  Range selection;                        // setMarkedText's selection range
  std::optional<std::int64_t> underline;  // setMarkedText's underline style
  std::string arguments;                  // every argument, as describe() prints them
  std::string answer;                     // what the host answered; empty for none
  // E.g. `insertText("안녕 ", none)`, `setMarkedText("안녀" underline 1, {2,0}, none)`,
  // `selectedRange() -> {3,0}`.
  std::string describe() const;
};

// A range as the record prints it: "{3,0}", "none" for Range::none(), "{NotFound,0}".
std::string describeRange(Range range);

class SimDocument final : public TextInputClient {
 public:
  // A document of host `bundleIdentifier`, empty with the caret at 0. Virtual time (the late reader's
  // seconds, the cost per call) comes from the main queue in force; the cost needs a FakeMainQueue.
  explicit SimDocument(std::optional<std::string> bundleIdentifier = "com.example.editor",
                       FakeMainQueue* clock = nullptr);

  // TextInputClient
  std::optional<std::string> bundleIdentifier() override;
  void insertText(const std::u16string& text, Range replacementRange) override;
  void setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) override;
  Range selectedRange() override;
  Range markedRange() override;
  std::optional<AttributedString> attributedSubstring(Range range) override;
  std::int64_t length() override;
  PropertyDictionary attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) override;
  ScreenRect firstRect(Range range, Range* actualRange) override;
  void selectInputMode(const std::string& modeID) override;

  // The host's own handling of a key the input method did not consume: the characters it types (on the
  // US layout, with Shift and Caps Lock as the event carries them), Delete and Forward Delete, the
  // arrows, Home and End (line start and end), Return and Tab. Marked text still shown is kept as
  // ordinary text first. Keys with Command or Control, Escape and function keys do nothing. True when
  // the key changed the document or the caret.
  bool hostKey(const Event& event);

  // What the document holds now, whatever the knobs make it report.
  const TextBuffer& buffer() const { return buffer_; }
  const std::u16string& text() const { return buffer_.text(); }
  std::string textUTF8() const;
  Range selection() const { return buffer_.selection(); }
  // The marked text's range; none when no text is marked.
  std::optional<Range> marked() const { return buffer_.marked(); }
  std::u16string markedText() const { return buffer_.markedText(); }
  std::optional<std::int64_t> markedUnderline() const { return buffer_.markedUnderline(); }
  // The input mode the host made active; empty until one was selected.
  const std::string& inputMode() const { return input_mode_; }

  // Sets the text with the caret (or selection) at `selection`; removes marked text. Not a client call.
  void setText(std::u16string text, std::optional<Range> selection = std::nullopt);
  void setTextUTF8(std::string_view text, std::optional<Range> selection = std::nullopt);
  void setSelection(Range selection);

  // Knobs.
  void setBundleIdentifier(std::optional<std::string> bundleIdentifier);
  // false: markedRange() answers notFound even while text is marked.
  void reportMarkedRange(bool report);
  // A host that reads late: reads see a change only from the `calls`-th client call after it or once
  // `seconds` have passed on the main queue's clock, whichever comes first (0 leaves that way out; both
  // 0 is a prompt host).
  void readLate(int calls, double seconds);
  // A host that appends: the replacement ranges of insertText and setMarkedText are ignored.
  void appendOnly(bool appendOnly);
  // A terminal: every read gives nothing (no selection, no marked range, no text, length 0), and each
  // U+007F in inserted text deletes the character before the caret.
  void terminal(bool terminal);
  // An unreadable host: no selection, no text, length 0 and all-zero rectangles.
  void unreadable(bool unreadable);
  // The host ignores selectInputMode (the call is still recorded).
  void refuseInputModes(bool refuse);
  // Every client call costs `seconds` of the FakeMainQueue's clock (which moves without running tasks).
  void costPerCall(double seconds);
  // Runs `closure` inside the next client call named `method` (any call when empty): before the call
  // takes effect, or after it took effect and before it returns.
  enum class Reentry { before, after };
  void reenter(std::function<void()> closure, std::string method = "", Reentry when = Reentry::after);

  // Where the text sits on the screen: the top left of its first line, in screen coordinates; each
  // character is `glyphWidth` wide, each line `lineHeight` high.
  void setOrigin(ScreenPoint topLeft);
  static constexpr double glyphWidth = 8;
  static constexpr double lineHeight = 16;
  // The screen rectangle of the character at `index` (of the caret there): its line's height.
  ScreenRect rectAt(std::int64_t index) const;

  // The record of client calls, oldest first.
  const std::vector<HostCall>& calls() const { return calls_; }
  std::vector<std::string> describedCalls() const;
  // Only the calls that change the document (insertText, setMarkedText, selectInputMode).
  std::vector<std::string> describedWrites() const;
  void clearCalls() { calls_.clear(); }

 private:
  struct Change {
    TextBuffer state;
    std::uint64_t call;
    double time;
  };

  // Every client call starts with enter() (it counts, costs and may run the re-entrant closure before
  // the call) and ends with leave() (which may run it after the call and records the call).
  void enter(const std::string& method);
  void leave(HostCall call);
  void changed();
  // What reads report: the buffer, or for a late reader the state it still shows.
  const TextBuffer& visible();

  std::optional<std::string> bundle_identifier_;
  FakeMainQueue* clock_;
  TextBuffer buffer_;
  std::string input_mode_;

  bool report_marked_ = true;
  int late_calls_ = 0;
  double late_seconds_ = 0;
  bool append_only_ = false;
  bool terminal_ = false;
  bool unreadable_ = false;
  bool refuse_modes_ = false;
  double cost_ = 0;
  std::function<void()> reentry_;
  std::string reentry_method_;
  Reentry reentry_when_ = Reentry::after;
  ScreenPoint origin_{100, 800};

  std::uint64_t call_count_ = 0;
  TextBuffer shown_;            // what a late reader reports
  std::deque<Change> pending_;  // changes a late reader does not report yet
  std::vector<HostCall> calls_;
};

}  // namespace gareum::platform

// The focused field seen through Accessibility: its attributes and kind, rate-limited checks off the
// main queue, manual accessibility for web-terminal hosts, and a checked writer of its selection.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "input/field_kind.h"
#include "platform/text_range.h"
#include "platform/workspace.h"

namespace gareum::app {

class FieldInspector {
 public:
  using Attributes = std::map<std::string, std::string, std::less<>>;
  using Reply = std::function<void(FieldKind)>;
  // Moves the focused field's selection; false when it did not (the reason goes to the diagnostic).
  using SelectionWriter = std::function<bool(platform::Range)>;
  // The document's own text of a range, as the client reads it.
  using TextReader = std::function<std::optional<std::u16string>(platform::Range)>;
  using Diagnostic = std::function<void(const std::string& event, const std::string& app)>;

  // Roles that count as text input.
  static constexpr std::array<std::string_view, 3> textRoles = {"AXTextField", "AXTextArea", "AXComboBox"};
  static bool isTextRole(std::string_view role);
  // Keys of the derived attributes.
  static constexpr std::string_view containerKey = "container";
  static constexpr std::string_view classesKey = "classes";
  static constexpr std::string_view urlsKey = "urls";

  // Whether the process may use Accessibility.
  static bool trusted();

  // Asks for one check of the focused field; the reply comes later on the main queue, or never (without
  // permission, when a newer request replaces it, or when another application came to the front).
  static void check(Reply reply);

  // The string attributes of the focused element of `pid` (or, failing that, of the system) and the
  // derived "container", "urls" and "classes"; empty when nothing is focused.
  static Attributes focusedAttributes(std::optional<std::int32_t> pid);
  // The same for the application in front.
  static Attributes focusedAttributes();
  static FieldKind kind(const Attributes& attributes);
  // The kind of the focused field of the application in front, read now.
  static FieldKind focusedKind();
  // Switches manual accessibility on, once per process, in web-terminal hosts.
  static void prepare(const std::optional<platform::RunningApplication>& app);

  // Whether the focused field of `pid` can have its selection written; refusals are reported.
  static bool prepareTypingAssist(std::int32_t pid);
  // A writer of the focused field's selection once the field in front belongs to `app`, its caret is
  // at `selection` and the text before the caret reads as `read` says; none otherwise (reported).
  static std::optional<SelectionWriter> selectionWriter(const std::string& app,
                                                        platform::Range selection,
                                                        const TextReader& read);

  // Where selection refusals are counted; does nothing until the shell sets it.
  static void setSelectionDiagnostic(Diagnostic diagnostic);

  // Forgets every state (checks in progress, the queue, the processes prepared, the diagnostic); for
  // tests, whose main queues do not outlive them.
  static void reset();
};

}  // namespace gareum::app

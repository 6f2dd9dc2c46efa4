// The focused field read through Accessibility: attributes, kind, rate-limited checks, manual
// accessibility and the checked selection writer.
#include "input/focused_field.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "framework/address.h"
#include "input/mode_id.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/main_queue.h"
#include "platform/utf16.h"
#include "settings/app_profile.h"

namespace gareum::app {

namespace {

using platform::AXElementRef;
using platform::AXValue;
namespace attribute = platform::ax_attribute;

// Reads the focused element and its ancestors through Accessibility, turns them into string
// attributes and lets FieldKind classify them. A check stores its reply in the shared state,
// checkNext starts at most one probe at a time, the slow reads run on a serial queue, and answer
// returns to the main queue to deliver the kind. Apart from that, selectionWriter tests the field
// in front and hands out a function that moves its selection and reads the result back. Each
// background task carries the generation it started under, so reset makes it harmless.
constexpr double kReadTimeout = 0.1;
constexpr double kSelectionTimeout = 0.05;
// Probes start more than this many seconds apart; kRetryDelay is longer, so a request that had to
// wait finds the interval over unless another probe began meanwhile.
constexpr double kProbeInterval = 0.2;
constexpr double kRetryDelay = 0.25;
constexpr double kSecondLook = 0.15;
constexpr int kContainerLevels = 6;
constexpr int kAddressElements = 64;
constexpr std::int64_t kPrefixUnits = 32;

// Checks read and change this on the main queue. The probe on the serial queue does not touch it:
// it carries the generation along, and answer compares that number once it is back on the main
// queue.
struct State {
  std::shared_ptr<platform::Queue> queue;
  FieldInspector::Diagnostic selectionDiagnostic = [](const std::string&, const std::string&) {};
  std::set<std::int32_t> webAccessibility;
  FieldInspector::Reply waiting;
  bool pending = false;
  double last = 0;
  bool deferred = false;
  // Moves on reset(), so that work of an earlier main queue does nothing.
  std::uint64_t generation = 0;
};

State& state() {
  static State shared;
  return shared;
}

// Made on first use and kept until reset. Being serial, it runs one probe after another, and the
// main queue does not wait for it.
platform::Queue& queue() {
  State& s = state();
  if (!s.queue) {
    std::string prefix = platform::mainBundle().identifier().value_or(std::string(ModeID::base));
    s.queue = platform::mainQueue().makeSerialQueue(prefix + ".field");
  }
  return *s.queue;
}

// The attribute's value when the read succeeds and gives a T.
template <class T>
std::optional<T> attributeAs(platform::AXElement& element, std::string_view name) {
  // A failed read and a value of another type both give nullopt, so callers cannot tell them
  // apart.
  AXValue value;
  if (element.copyAttributeValue(name, value) != platform::ax_error::success)
    return std::nullopt;
  if (const T* found = value.get<T>())
    return *found;
  return std::nullopt;
}

std::optional<std::string> string(platform::AXElement& element, std::string_view name) {
  return attributeAs<std::string>(element, name);
}

AXElementRef elementAttribute(platform::AXElement& element, std::string_view name) {
  return attributeAs<AXElementRef>(element, name).value_or(nullptr);
}

// Asks the application first and falls back to the system-wide element when it names no focus, so
// the result may belong to another process than `pid`. The timeout is set on each element before
// it is asked for anything, which keeps an unresponsive application from holding the caller for
// long on one read.
AXElementRef focusedElement(std::optional<std::int32_t> pid) {
  auto& accessibility = platform::accessibility();
  std::vector<AXElementRef> candidates;
  if (pid)
    candidates.push_back(accessibility.applicationElement(*pid));
  candidates.push_back(accessibility.systemWideElement());
  for (const AXElementRef& candidate : candidates) {
    if (!candidate)
      continue;
    candidate->setMessagingTimeout(kReadTimeout);
    if (AXElementRef focused = elementAttribute(*candidate, attribute::focusedElement)) {
      focused->setMessagingTimeout(kReadTimeout);
      return focused;
    }
  }
  return nullptr;
}

AXElementRef parentOf(platform::AXElement& element) {
  AXElementRef parent = elementAttribute(element, attribute::parent);
  if (parent)
    parent->setMessagingTimeout(kReadTimeout);
  return parent;
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// The classifier splits the result at spaces again, so a piece that contains a space counts as two
// there.
std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty())
      text += ' ';
    text += piece;
  }
  return text;
}

// Host and path of an address with a host, lowercased, without scheme, port or query.
std::optional<std::string> hostAndPath(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (!isAddress(url) || scheme == std::string_view::npos)
    return std::nullopt;
  std::string_view rest = url.substr(scheme + 3);
  std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view host = rest.substr(0, authorityEnd);
  // The user part goes before the port is looked for, because it may contain a colon of its own.
  if (std::size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  // A bracketed IPv6 host has colons inside, so it is cut after the bracket: "[::1]:8080" gives
  // "[::1]". Without a closing bracket, npos + 1 wraps to 0, the host becomes empty and the
  // address is refused below.
  if (host.starts_with('[')) {
    host = host.substr(0, std::min(host.find(']') + 1, host.size()));
  } else if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host.empty())
    return std::nullopt;
  std::string_view path = rest.substr(authorityEnd);
  path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
  return lowercased(std::string(host) + std::string(path));
}

// Accepts the attribute as a URL value or as a plain string; both go through hostAndPath.
std::optional<std::string> addressOf(platform::AXElement& webArea) {
  AXValue value;
  if (webArea.copyAttributeValue(attribute::url, value) != platform::ax_error::success)
    return std::nullopt;
  if (const platform::AXURL* url = value.get<platform::AXURL>())
    return hostAndPath(url->text);
  if (const std::string* text = value.get<std::string>())
    return hostAndPath(*text);
  return std::nullopt;
}

// Begins with the parent, not the element itself, and collects identifiers from the inside out.
// The climb ends after kContainerLevels ancestors, at the top of the tree or at the web area,
// whichever comes first; an ancestor without an identifier uses up a level but adds nothing.
std::string containerOf(const AXElementRef& element) {
  std::vector<std::string> identifiers;
  AXElementRef current = element;
  for (int level = 0; level < kContainerLevels; ++level) {
    current = parentOf(*current);
    if (!current || string(*current, attribute::role) == "AXWebArea")
      break;
    std::optional<std::string> identifier = string(*current, attribute::domIdentifier);
    if (identifier && !identifier->empty())
      identifiers.push_back(*identifier);
  }
  return joined(identifiers);
}

// Begins with the element itself and goes on past a web area, so a field in an embedded frame
// yields the addresses of the frame and of the pages around it. The count bounds the climb when no
// window or application role turns up; a role that cannot be read does not stop it.
std::string addressesAbove(const AXElementRef& element) {
  std::vector<std::string> addresses;
  AXElementRef current = element;
  for (int count = 0; current && count < kAddressElements; ++count) {
    std::optional<std::string> role = string(*current, attribute::role);
    if (role == "AXWindow" || role == "AXApplication")
      break;
    if (role == "AXWebArea") {
      if (std::optional<std::string> address = addressOf(*current))
        addresses.push_back(*address);
    }
    current = parentOf(*current);
  }
  return joined(addresses);
}

// One entry that is not a string drops the whole list, and the field then counts as having no
// known classes.
std::optional<std::string> classesOf(platform::AXElement& element) {
  std::optional<std::vector<AXValue>> list =
      attributeAs<std::vector<AXValue>>(element, attribute::domClassList);
  if (!list)
    return std::nullopt;
  std::vector<std::string> classes;
  for (const AXValue& entry : *list) {
    const std::string* text = entry.get<std::string>();
    if (!text)
      return std::nullopt;
    classes.push_back(*text);
  }
  return joined(classes);
}

std::optional<std::int32_t> frontmostPid() {
  std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
  if (!front)
    return std::nullopt;
  return front->processIdentifier;
}

// A text element that is no password field; nullptr otherwise.
AXElementRef plainTextField(AXElementRef element) {
  // A role that cannot be read becomes "", which is no text role, so the element is refused.
  if (!element || !FieldInspector::isTextRole(string(*element, attribute::role).value_or("")) ||
      string(*element, attribute::subrole) == "AXSecureTextField")
    return nullptr;
  return element;
}

void report(const std::string& event, const std::string& app) {
  state().selectionDiagnostic(event, app);
}

void checkNext();
void answer(std::optional<std::int32_t> pid,
            FieldKind kind,
            FieldInspector::Reply reply,
            std::uint64_t generation);

// Runs on the serial queue, where the reads and the pause hold up only later probes. It looks a
// second time at most and answers even when no text field was found, because pending is cleared
// only through answer and further checks would otherwise wait forever.
void probe(std::optional<std::int32_t> pid, FieldInspector::Reply reply, std::uint64_t generation) {
  FieldInspector::Attributes attributes = FieldInspector::focusedAttributes(pid);
  auto role = attributes.find(attribute::role);
  if (!FieldInspector::isTextRole(role == attributes.end() ? "" : role->second)) {
    // Some hosts move focus to the field a moment after the key that started the check.
    platform::mainQueue().sleepUntil(platform::uptime() + kSecondLook);
    attributes = FieldInspector::focusedAttributes(pid);
  }
  answer(pid, FieldInspector::kind(attributes), std::move(reply), generation);
}

void answer(std::optional<std::int32_t> pid,
            FieldKind kind,
            FieldInspector::Reply reply,
            std::uint64_t generation) {
  // The generation is compared before anything changes, so a task from before a reset cannot clear
  // the pending flag of a newer check. A request that arrived during the probe wins: this reply is
  // dropped and the next check starts. Otherwise the reply is called only if the same process is
  // still in front.
  platform::mainQueue().async([pid, kind, reply = std::move(reply), generation] {
    State& s = state();
    if (s.generation != generation)
      return;
    s.pending = false;
    if (s.waiting) {
      checkNext();
      return;
    }
    if (frontmostPid() == pid)
      reply(kind);
  });
}

// Does nothing while a probe is pending, since answer calls it again when a request is waiting.
// Otherwise it starts a check, or arms one timer if the last one is too recent.
void checkNext() {
  State& s = state();
  if (s.pending || !s.waiting)
    return;
  double now = platform::uptime();
  // With a probe begun at 10.0, a request at 10.1 sets a timer for 10.35; by then 0.35 seconds
  // have passed and the check runs.
  if (now - s.last > kProbeInterval) {
    s.last = now;
    FieldInspector::Reply reply = std::move(s.waiting);
    // A moved-from std::function is in an unspecified state, and later tests of `waiting` rely on
    // it being empty.
    s.waiting = nullptr;
    s.pending = true;
    std::optional<platform::RunningApplication> app = platform::workspace().frontmostApplication();
    std::optional<std::int32_t> pid;
    if (app)
      pid = app->processIdentifier;
    // Comes before the reads, so that a web-terminal host has been told to expose its elements
    // when the probe looks.
    FieldInspector::prepare(app);
    // A field of this process is read at once; its answer still comes on a later task, as the
    // probe's would.
    if (pid && platform::accessibility().answersAtOnce(*pid)) {
      FieldInspector::Attributes attributes = FieldInspector::focusedAttributes(pid);
      auto role = attributes.find(attribute::role);
      // Without a text role the check goes on to the queue, where probe can make its second look
      // without blocking the main queue.
      if (FieldInspector::isTextRole(role == attributes.end() ? "" : role->second)) {
        answer(pid, FieldInspector::kind(attributes), std::move(reply), s.generation);
        return;
      }
    }
    queue().async([pid, reply = std::move(reply), generation = s.generation]() mutable {
      probe(pid, std::move(reply), generation);
    });
    return;
  }
  if (s.deferred)
    return;
  s.deferred = true;
  platform::mainQueue().after(kRetryDelay, [generation = s.generation] {
    State& s = state();
    if (s.generation != generation)
      return;
    // Cleared before checkNext, which may have to arm a new timer.
    s.deferred = false;
    checkNext();
  });
}

}  // namespace

bool FieldInspector::isTextRole(std::string_view role) {
  return std::find(textRoles.begin(), textRoles.end(), role) != textRoles.end();
}

bool FieldInspector::trusted() {
  return platform::accessibility().isProcessTrusted();
}

void FieldInspector::check(Reply reply) {
  if (!trusted())
    return;
  // Replaces a request that has not started yet, whose reply is then never called. A probe already
  // running goes on, but answer drops its result in favor of this request.
  state().waiting = std::move(reply);
  checkNext();
}

// Each read may wait for the other process up to its timeout, and the two climbs make many reads,
// so the call can take much longer than one timeout. An attribute that cannot be read is left out,
// whereas "container" and "urls" are present, perhaps empty, whenever an element was found.
FieldInspector::Attributes FieldInspector::focusedAttributes(std::optional<std::int32_t> pid) {
  Attributes attributes;
  AXElementRef element = focusedElement(pid);
  if (!element)
    return attributes;
  for (std::string_view name :
       {attribute::role, attribute::subrole, attribute::identifier, attribute::roleDescription,
        attribute::description, attribute::placeholder, attribute::domIdentifier}) {
    if (std::optional<std::string> value = string(*element, name))
      attributes.emplace(name, *value);
  }
  attributes.emplace(containerKey, containerOf(element));
  attributes.emplace(urlsKey, addressesAbove(element));
  if (std::optional<std::string> classes = classesOf(*element))
    attributes.emplace(classesKey, *classes);
  return attributes;
}

FieldInspector::Attributes FieldInspector::focusedAttributes() {
  return focusedAttributes(frontmostPid());
}

// Works on the map alone and asks Accessibility for nothing. A missing key is passed as an empty
// view; the other views point into the map, which stays alive for the call.
FieldKind FieldInspector::kind(const Attributes& attributes) {
  auto value = [&](std::string_view key) -> std::string_view {
    auto found = attributes.find(key);
    return found == attributes.end() ? std::string_view() : std::string_view(found->second);
  };
  return FieldKind::classify(value(attribute::role), value(attribute::subrole), value(attribute::identifier),
                             value(attribute::description), value(containerKey), value(classesKey),
                             value(urlsKey));
}

// Reads on the calling thread, without the rate limit or the second look that check has.
FieldKind FieldInspector::focusedKind() {
  return kind(focusedAttributes());
}

void FieldInspector::prepare(const std::optional<platform::RunningApplication>& app) {
  if (!app || !app->bundleIdentifier)
    return;
  const auto& hosts = AppProfile::xtermHosts();
  if (std::find(hosts.begin(), hosts.end(), *app->bundleIdentifier) == hosts.end())
    return;
  // The process is noted before the write and the outcome is not looked at, so each process gets
  // one attempt. A host that starts again under a new process identifier gets its own.
  if (!state().webAccessibility.insert(app->processIdentifier).second)
    return;
  platform::accessibility()
      .applicationElement(app->processIdentifier)
      ->setAttributeValue(attribute::manualAccessibility, AXValue(true));
}

bool FieldInspector::prepareTypingAssist(std::int32_t pid) {
  AXElementRef element = plainTextField(focusedElement(pid));
  if (!element)
    return false;
  element->setMessagingTimeout(kSelectionTimeout);
  bool settable = false;
  std::int32_t error = element->isAttributeSettable(attribute::selectedTextRange, settable);
  if (error == platform::ax_error::success && settable)
    return true;
  // The error code becomes part of the event name, so an error of 5 would be reported as
  // "selectionPreflightError-5".
  std::string event = error != platform::ax_error::success
                          ? "selectionPreflightError-" + std::to_string(error)
                          : std::string("selectionPreflightNotWritable");
  // The event tap asks only for this application.
  platform::mainQueue().async([event] { report(event, "com.apple.TextEdit"); });
  return false;
}

// The tests build on one another: the right application, a plain text field, the expected caret, a
// writable selection, then matching text. The first that fails reports its own event and ends the
// call.
std::optional<FieldInspector::SelectionWriter> FieldInspector::selectionWriter(const std::string& app,
                                                                               platform::Range selection,
                                                                               const TextReader& read) {
  auto refuse = [&](const std::string& event) -> std::optional<SelectionWriter> {
    report(event, app);
    return std::nullopt;
  };
  std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
  if (!trusted() || !front || front->bundleIdentifier != app)
    return refuse("selectionFieldUnavailable");
  std::int32_t pid = front->processIdentifier;
  AXElementRef element = plainTextField(focusedElement(pid));
  if (!element)
    return refuse("selectionFieldUnavailable");

  element->setMessagingTimeout(kSelectionTimeout);
  // The attribute is an optional here, so a failed read differs from the selection and is refused
  // as a mismatch.
  if (attributeAs<platform::Range>(*element, attribute::selectedTextRange) != selection)
    return refuse("selectionCaretMismatch");
  bool settable = false;
  if (std::int32_t error = element->isAttributeSettable(attribute::selectedTextRange, settable);
      error != platform::ax_error::success)
    return refuse("selectionSettableError-" + std::to_string(error));
  if (!settable)
    return refuse("selectionNotWritable");

  // A caret at 100 compares the 32 units from 68 on, a caret at 10 the 10 units from 0, and a
  // caret at 0 has nothing before it and skips the comparison.
  std::int64_t start = std::max<std::int64_t>(0, selection.location - kPrefixUnits);
  if (selection.location - start > 0) {
    platform::Range before{start, selection.location - start};
    AXValue prefix;
    const std::string* text = nullptr;
    if (element->copyParameterizedAttributeValue(attribute::stringForRange, AXValue(before), prefix) ==
        platform::ax_error::success)
      text = prefix.get<std::string>();
    if (!text)
      return refuse("selectionPrefixUnavailable");
    // Equal caret numbers do not prove that Accessibility and the client count from the same
    // place. Comparing the text before the caret does tell, and a wrong offset would make the
    // writer select other text.
    std::optional<std::u16string> own = read(before);
    if (!own || *own != platform::toUTF16(*text))
      return refuse("selectionPrefixMismatch");
  }

  // The writer may be called later, so it checks the front process and the focused element again
  // on each call instead of relying on the tests above.
  return SelectionWriter([pid, element, app](platform::Range range) {
    AXElementRef focused = frontmostPid() == pid ? focusedElement(pid) : nullptr;
    if (!focused || !focused->isEqual(*element)) {
      report("selectionFocusMoved", app);
      return false;
    }
    if (element->setAttributeValue(attribute::selectedTextRange, AXValue(range)) !=
        platform::ax_error::success) {
      report("selectionWriteFailed", app);
      return false;
    }
    // A success code does not prove that the selection moved, so it is read back and must equal
    // the requested range.
    if (attributeAs<platform::Range>(*element, attribute::selectedTextRange) != range) {
      report("selectionWriteUnverified", app);
      return false;
    }
    return true;
  });
}

// An empty function is replaced by one that does nothing, because report calls the diagnostic
// without testing it and calling an empty std::function throws.
void FieldInspector::setSelectionDiagnostic(Diagnostic diagnostic) {
  state().selectionDiagnostic =
      diagnostic ? std::move(diagnostic) : [](const std::string&, const std::string&) {};
}

void FieldInspector::reset() {
  State& s = state();
  // The number is carried over the fresh State, which would start at 0 again. After generation 3
  // comes 4, so tasks that still hold 3 return without touching anything.
  std::uint64_t generation = s.generation + 1;
  s = State();
  s.generation = generation;
}

}  // namespace gareum::app

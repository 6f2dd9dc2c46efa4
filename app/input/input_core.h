// The one key-handling core of the process: its state, the hooks the shell fills, client sessions and
// fields, applying engine results, the key path and the engine call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "input/completion_source.h"
#include "input/diagnostics.h"
#include "input/feedback.h"
#include "input/field_kind.h"
#include "input/hangul_tool.h"
#include "input/input_core_support.h"
#include "input/input_core_types.h"
#include "input/latency_meter.h"
#include "input/source_lock_rule.h"
#include "input/text_client.h"
#include "input/word_observation.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/main_queue.h"

namespace gareum::app {

// Made once by the shell, around the one engine, and always held by a shared pointer: delayed work
// holds it weakly. Everything runs on the main queue. The stored state is public for the shell, the
// settings window and tests; the operations of other roads are private.
class InputCore : public std::enable_shared_from_this<InputCore> {
 public:
  using Client = std::shared_ptr<TextClient>;

  // For this long after an activation, a key of another client the core still holds is passed through.
  static constexpr double obsoleteKeyWindow = 0.5;
  // Terminals and code editors, and one further terminal-style application.
  static const std::set<std::string, std::less<>>& terminalHosts();

  explicit InputCore(Engine& engine);
  InputCore(const InputCore&) = delete;
  InputCore& operator=(const InputCore&) = delete;

  // --- Client sessions.
  void activate(const Client& client, bool capsLocked);
  void deactivate(const Client& client);
  // Commits the word in progress into the client (focus moved or the host asked).
  void commitPending(const Client& client);
  // The system menu chose an input mode for a client.
  void systemSelected(const std::string& modeID, const Client& client);
  void pointerFocusChanged(const Client& client);
  // A closure for one field check: it applies the answer only while no newer check, activation,
  // commit or deactivation came and the same client is active.
  std::function<void(FieldKind)> fieldReply();
  void fieldChanged(FieldKind kind);
  // Brings the engine's learning pause and the privacy state up to date.
  void updateRecording();
  void reinsertKept(const Client& client);
  bool isExcluded(const Client& client);
  void toggleExclusion(const Client& client);
  void discardAdaptiveObservation();

  // --- Keys.
  // One key-down event; true when the key is consumed.
  bool keyDown(std::uint16_t keyCode,
               Modifiers modifiers,
               bool isRepeat,
               bool injected,
               const Client& client);
  // A flags-changed event; true when consumed.
  bool flagsChanged(std::uint16_t keyCode, Modifiers modifiers, double time, const Client& client);
  // A completion-undo record exists and is younger than its lifetime.
  bool canUndoCompletion() const;

  // --- Taking back what the input method wrote, and completion for the panels.
  // Takes the last accepted completion back; true when text was removed.
  bool undoCompletion(const Client& client);
  // The newest typing edit exists and is within its lifetime.
  bool canUndoTyping() const;
  // What made the newest typing edit, for the menu item.
  std::string undoTypingLabel() const;
  // Puts back the text the newest typing edit replaced; true when text was written.
  bool undoTyping(const Client& client);
  // A one-shot insertion of a personal expression at the caret; empty when none is possible here.
  std::function<bool(const std::string&)> expressionInsertion(const Client& client);
  // The expression store changed: the proposal on show goes.
  void completionSourceChanged();
  // The last word before the caret, as the expressions panel's search.
  std::optional<std::string> completionQuery(const Client& client);

  // --- Pause, mode and keyboard.
  void setPaused(bool paused, const Client& client);
  void setMode(InputMode mode, const Client& client);
  void setKeyboard(KeyboardKind kind, const Client& client);

  // --- The menu's commands and text tools, the source lock's reports and the switch gestures.
  // Runs flip, recent and hanja for the menu; other commands do nothing here.
  void run(Command command, const Client& client);
  void runTool(HangulTool tool, const Client& client);
  void sourceRestored(const std::string& reason, const std::string& from, const std::string& app);
  void sourceLeft(const std::string& to, const std::string& app);
  void sourceRestoreChecked(SourceLockRule::Outcome outcome,
                            const std::string& reason,
                            const std::optional<std::string>& holder,
                            const std::string& app);
  void sourceSecure(const std::string& holder, const std::string& app);
  void sourceSecureNoticed(SourceLockRule::HoldNotice notice,
                           const std::string& holder,
                           const std::string& app);
  // The Caps Lock monitor's press and release, with the client of the last activation.
  void capsPressed(double at, bool shift, const Client& client);
  void capsReleased(double at, const Client& client);
  // The event tap's Shift+Space; true when the switch consumed it.
  bool switchKeyFromTap(const std::string& app, const Client& client);
  // The event tap's bracket and typing-undo keys; true when handled.
  bool typingAssistFromTap(const std::string& app,
                           std::uint16_t keyCode,
                           Modifiers modifiers,
                           bool isRepeat,
                           const Client& client);

  // --- Reading the document.
  // The client itself where the document may be read, else a view that answers no read.
  Client textView(const Client& client) const;
  bool sensitiveField() const;
  bool privateInput() const;
  bool proofreadingAllowed() const;
  bool wasHeld(const Client& client) const;
  void staleClientCallback(const Client& client, std::string_view reason);

  // --- State and hooks, in declaration order.
  Engine& engine;
  std::weak_ptr<Feedback> feedback;
  std::function<void()> save = [] {};
  std::function<void(const std::string&, bool)> dictionaryUsed = [](const std::string&, bool) {};
  std::function<bool()> adaptiveEnabled = [] { return false; };
  std::function<void(const AdaptiveEvidence&)> adaptiveRecord = [](const AdaptiveEvidence&) {};
  std::function<void()> adaptiveSessionChanged = [] {};
  bool adaptiveApplied = false;
  std::optional<Range> adaptiveCommitAnchor;
  std::uint64_t adaptiveGeneration = 0;
  std::function<void(bool)> setCapsLock = [](bool) {};
  std::function<void(const std::string&)> log = [](const std::string&) {};
  std::function<bool()> secureInput = [] { return false; };
  std::function<void()> checkField = [] {};
  std::function<bool()> accessibilityTrusted = [] { return true; };
  std::set<std::string, std::less<>> untrustedNotice;
  std::function<void()> userKey = [] {};
  FieldKind field = FieldKind::standard;
  Diagnostics diagnostics;
  std::function<std::vector<ReplacementMatch>(const std::u16string&)> replacements =
      [](const std::u16string&) { return std::vector<ReplacementMatch>(); };
  // One shared list while it stays the same (none: no shortcuts), so a word's first key compares a pointer.
  std::function<std::shared_ptr<const std::vector<std::string>>()> shortcuts = [] {
    return std::shared_ptr<const std::vector<std::string>>();
  };
  std::vector<std::string> engineShortcuts;
  std::shared_ptr<const std::vector<std::string>> syncedShortcuts;
  std::function<void(double, std::function<void()>)> later = [](double seconds, std::function<void()> work) {
    platform::mainQueue().after(seconds, std::move(work));
  };
  std::string kept;
  bool capsMonitored = false;
  ShiftSpaceDetector shiftSpace;
  std::map<TapKey, ModifierTap> taps;
  // Whether a modifier event reached the taps since they were last reset: else none is in progress.
  bool tapsTouched = false;
  CapsLockGesture caps;
  bool hasMarked = false;
  std::optional<std::string> markedText;
  struct TerminalCommand {
    ClientIdentity client;
    int length;
  };
  std::optional<TerminalCommand> terminalCommand;
  std::u16string terminalCaretText;
  double terminalCaretTime = 0;
  InputMode currentMode;
  std::optional<bool> announcedHybrid;
  std::optional<std::string> reportedMode;
  std::optional<InputMode> modeBeforeSystemMode;
  std::optional<std::string> systemMode;
  struct PendingSystemMode {
    Client client;
    std::string id;
  };
  std::optional<PendingSystemMode> pendingSystemMode;
  bool privateComposition = false;
  struct Shown {
    std::string confidence;
    bool korean;
  };
  std::optional<Shown> shown;
  struct ShownRule {
    std::string word;
    bool korean;
  };
  std::optional<ShownRule> shownRule;
  std::optional<std::string> shownShift;
  bool recordingOff = false;
  std::string activeApp;
  std::uint64_t proofreadingEpoch = 0;
  std::optional<InputMode> viReturn;
  bool restoringMode = false;
  bool appOnlyMode = false;
  std::optional<Choice> choice;
  std::optional<Inline> inline_;
  std::optional<Inline> finishedWord;
  std::optional<CommittedCaret> committedCaret;
  struct Anchor {
    ClientIdentity client;
    std::int64_t caret;
  };
  std::optional<Anchor> reservationAnchor;
  bool nativeEditPending = false;
  struct NativeCommit {
    ClientIdentity client;
    Range range;
    std::u16string text;
  };
  std::optional<NativeCommit> nativeCommit;
  std::optional<std::u16string> nativeFollowing;
  struct NativeEditSelection {
    ClientIdentity client;
    Range range;
    KeyKind kind;
  };
  std::optional<NativeEditSelection> nativeEditSelection;
  // A 64-bit serial: it cannot run out in the life of a process.
  std::uint64_t keySerial = 0;
  bool fieldKnown = false;
  struct KnownField {
    Client client;
    std::string app;
    FieldKind kind;
  };
  std::map<ClientIdentity, KnownField> knownFields;
  struct ActiveField {
    Client client;
    std::string app;
  };
  std::optional<ActiveField> activeField;
  std::uint64_t fieldEpoch = 0;
  int applyingResults = 0;
  struct DeferredField {
    FieldKind kind;
    std::optional<ClientIdentity> client;
    std::uint64_t focus;
  };
  std::optional<DeferredField> deferredField;
  std::set<std::string, std::less<>> inlineRefused;
  std::set<std::string, std::less<>> lateReaders;
  std::set<std::string, std::less<>> promptReaders;
  bool markedSeen = false;
  bool orphaned = false;
  bool redispatching = false;
  // The search-field flag last given to the engine, which changes it only when told (none: not told yet).
  std::optional<bool> searchFieldSent;
  bool backspaceKey = false;
  bool appBackspace = false;
  std::optional<SpacedCommit> spacedCommit;
  std::optional<SpacedCommit> lookedBack;
  std::set<std::u16string> unspacedWords;
  std::vector<std::u16string> unspacedOrder;
  std::function<double()> spacingClock = [] { return platform::uptime(); };
  std::shared_ptr<CompletionSource> completionSource;
  std::function<bool()> screenReader = [] { return false; };
  std::function<bool(const std::string&)> hostProbe = [](const std::string&) { return false; };
  std::set<std::string, std::less<>> probedHosts;
  std::map<ClientIdentity, ClientLifetime> heldClients;
  std::function<double()> focusClock = [] { return platform::uptime(); };
  double activeSince = 0;
  std::function<double()> completionClock = [] { return platform::uptime(); };
  std::function<void(const std::string&, const std::string&)> completionHalted = [](const std::string&,
                                                                                    const std::string&) {};
  std::uint64_t focusEpoch = 0;
  std::uint64_t correctionEpoch = 0;
  int completionRequest = 0;
  std::optional<CompletionProposal> proposal;
  std::optional<CompletionUndo> completionUndo;
  std::map<std::string, CompletionHealth, std::less<>> completionHealth;
  platform::WorkItem completionReleaseWork;
  std::set<std::string, std::less<>> undoNoticeShown;
  std::vector<TypingEdit> typingEdits;
  std::vector<PairAnchor> paired;
  std::optional<ClientIdentity> pairingHalted;

 private:
  // What excludedApp(), keyBindings() and inlineSetting() keep; the first with the store number it was
  // read under (0: none).
  std::string excludedChecked_;
  bool excludedAnswer_ = false;
  std::uint64_t excludedAt_ = 0;
  support::StoreKept<KeyMap::Bindings> bindings_;
  support::StoreKept<std::string> inlineSetting_;

  // Session and field steps.
  void focusChangedForCompletion(bool keepPairingHalted = false);
  void endCompletion(bool undo);
  void endSystemMode(const Client& client);
  void resetTaps();
  void syncShortcuts();
  AdaptiveWordObservation& adaptiveObservation();
  void discardObservation();
  bool isActive(const Client& client) const;
  void hidePanel();
  CaretPlace caretOf(const Client& client) const;

  // Applying results.
  void apply(const KeyResult& result, const Client& client, std::string_view path, bool announce);
  void show(const KeyResult& result, const Client& view);
  bool promoteMarked(const std::string& marked, const Client& view);
  void finishApplyingResult();
  // `original` is the commit as the engine gave it, `committed` as corrected.
  std::optional<SpanReplacement> rewriteBefore(const std::u16string& committed,
                                               const std::u16string& original,
                                               const KeyResult& result,
                                               const Client& view,
                                               std::string_view path);

  // The key path and the engine call.
  bool keyPath(std::uint16_t keyCode,
               Modifiers modifiers,
               bool isRepeat,
               bool injected,
               const Client& view,
               std::optional<Command> command,
               bool excluded);
  std::optional<bool> boundCommand(Command command, bool isRepeat, Modifiers modifiers, const Client& view);
  bool dispatch(const KeyAction& action, const Client& view);
  bool viApplies(const std::string& app) const;
  bool run(KeyKind kind, const std::string& raw, const std::string& key, const Client& client);
  void readCaretText(const Client& client);
  void dropMovedReservation(const Client& client);
  bool isKeyTerminal(const Client& client);
  bool adaptiveAllowed(const Client& client);
  // Settings::listedInExcludedApps(app), Settings::bindings() and Settings::inlineComposition(), kept
  // until the store changes: a key asks the first and the last several times, and copies the second.
  bool excludedApp(std::string_view app);
  const KeyMap::Bindings& keyBindings();
  const std::string& inlineSetting();
  void observeAfter(const KeyResult& result, const Client& client, std::uint64_t serial, std::uint64_t focus);

  // Commands, modes and switching.
  bool switchLanguage(const Client& client);
  void dropWord(const Client& client, const std::string& reason);
  void rememberAppMode(InputMode mode);
  void detachSelectedInline(const Client& client);
  std::optional<bool> choose(std::uint16_t keyCode, Modifiers modifiers, const Client& client);
  bool startHanja(const Client& client);
  void showChoice(const Client& client);
  void pickChoice(std::size_t index, const Client& client);
  void flipSelection(const Client& client);
  void flipRecent(const Client& client, int words);
  void restoreLookback(const SpacedCommit& memory, const Client& client);
  void restoreSpacing(const SpacedCommit& memory, const Client& client);
  bool restorable(const SpacedCommit& memory, const Client& client);
  void reconvert(const Reconversion& swap, const Client& client);
  void recordReconversion(const Reconversion& swap, const Client& client, Range range);
  void setState(const Client& client, const std::function<KeyResult()>& call, bool announce);

  // Corrections after a commit.
  std::u16string spacingText(const std::u16string& committed, const Client& client, bool counting);
  static std::optional<ReplacementMatch> replacement(const std::u16string& text,
                                                     const std::vector<ReplacementMatch>& matches);
  void replaceSpan(const SpanReplacement& span, const Client& client, int attempt);
  void rememberSpacing(const std::u16string& original, const std::u16string& corrected, const Client& client);
  void rememberTypingEdit(const std::u16string& original,
                          const std::u16string& replacement,
                          Range range,
                          const std::string& label,
                          const Client& client,
                          bool retry);
  void lookBack(const std::u16string& old,
                const std::u16string& replacement,
                const std::u16string& inserted,
                const Client& client,
                std::string_view path,
                int attempt);
  void retype(const std::u16string& old, const std::u16string& replacement, const Client& client);
  void failReconversion(const Client& client);
  std::optional<std::u16string> followingText(std::int64_t location, const Client& client);

  // The assists of other roads: inline composition, paired brackets, terminal keys, completion and
  // typing undo.
  bool applyInline(const KeyResult& result,
                   const Client& view,
                   std::optional<std::int64_t> at = std::nullopt);
  bool inlineAllowed(const Client& view);
  bool startInline(const KeyResult& result,
                   const Client& view,
                   std::optional<std::int64_t> at,
                   const std::function<bool()>& current);
  bool continueInline(const KeyResult& result, const Client& view, const std::function<bool()>& current);
  bool replaceInline(Range range,
                     const std::u16string& old,
                     const std::u16string& replacement,
                     const Client& view,
                     const std::function<bool()>& valid);
  bool readsLate(const Inline& composition, Range range, const Client& view);
  std::optional<Range> anchored(const Inline& composition,
                                std::optional<Range> selection,
                                const Client& view);
  std::optional<bool> pairedKey(const KeyAction& action, bool isRepeat, const Client& client);
  bool passesTerminalKey(const KeyAction& action, const Client& client);
  std::optional<bool> acceptCompletion(const CompletionProposal& proposal, const Client& client);
  void scheduleCompletion(const Client& client);
  bool completionEligible(const Client& client);
  void lookUpCompletion(const Client& client, int request, std::uint64_t serial, double start);
  void completionAnswered(const std::optional<CompletionAnswer>& answer,
                          const CompletionSnapshot& snapshot,
                          int request,
                          double start,
                          const Client& client);
  void haltCompletion(const std::string& app, const std::string& reason, const Client& client);
  void recordCompletion(const std::string& app, bool failed, const Client& client);
  void verifyCompletion(Range range, const std::u16string& text, const Client& client, int attempt);
  void releaseCompletionSourceLater();
  void refuseTypingUndo(bool written, const Client& client);
  void typingUndone(const TypingEdit& edit, const Client& client);
  // A word the user put back unspaced is left alone from then on; the oldest beyond 256 is forgotten.
  void rememberUnspaced(const std::u16string& word);
  void notice(const std::string& text, const Client& client);
  std::optional<Anchor> anchor(const Client& client);
  bool tapAssistAllowed(const std::string& app, const Client& view);
  void settleCaps(CapsLockGesture::Outcome outcome, const Client& view);

  std::unique_ptr<AdaptiveWordObservation> observation_;
};

}  // namespace gareum::app

// Typed access to every setting of the application, one key each in the user's defaults. The store they
// live in is settings_store.h; the portable settings that travel through bundles and sync are
// portable_settings.h.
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

#include "engine/engine_kinds.h"
#include "keys/key_binding.h"
#include "keys/key_map.h"
#include "platform/property_list.h"
#include "settings/app_profile.h"
#include "settings/settings_store.h"
#include "settings/settings_types.h"

// Boolean settings whose key is the property's name: property, setter suffix, default.
#define GAREUM_SETTINGS_BOOLEANS(X)                   \
  X(shiftSpace, ShiftSpace, true)                     \
  X(capsLock, CapsLock, true)                         \
  X(rightCommand, RightCommand, true)                 \
  X(autoLock, AutoLock, true)                         \
  X(pauseKey, PauseKey, true)                         \
  X(semicolon, Semicolon, true)                       \
  X(autoSpacing, AutoSpacing, true)                   \
  X(autocorrect, Autocorrect, true)                   \
  X(autocorrectLoanwords, AutocorrectLoanwords, true) \
  X(autocorrectOptional, AutocorrectOptional, false)  \
  X(autocorrectEnglish, AutocorrectEnglish, true)     \
  X(usageFix, UsageFix, true)                         \
  X(textReplacement, TextReplacement, true)           \
  X(correctionPreview, CorrectionPreview, false)      \
  X(lookback, Lookback, true)                         \
  X(dictionaryDaily, DictionaryDaily, false)          \
  X(keepAwakeInput, KeepAwakeInput, false)            \
  X(keepAwakeStopOnKey, KeepAwakeStopOnKey, true)     \
  X(learningPaused, LearningPaused, false)            \
  X(deleteSyllable, DeleteSyllable, false)            \
  X(msClusters, MsClusters, false)                    \
  X(caretContext, CaretContext, false)                \
  X(tabCompletion, TabCompletion, false)              \
  X(pairedBrackets, PairedBrackets, false)            \
  X(perAppMode, PerAppMode, true)                     \
  X(builtInProfiles, BuiltInProfiles, true)           \
  X(modeNotice, ModeNotice, true)                     \
  X(wonSign, WonSign, false)                          \
  X(lockSource, LockSource, true)                     \
  X(hanjaExtended, HanjaExtended, false)              \
  X(updateCheck, UpdateCheck, false)                  \
  X(adaptive, Adaptive, true)                         \
  X(syncEnabled, SyncEnabled, false)                  \
  X(aiEnabled, AiEnabled, false)                      \
  X(aiProbeLocal, AiProbeLocal, true)                 \
  X(setupDone, SetupDone, false)

// Text settings returned as stored: property, setter suffix, default.
#define GAREUM_SETTINGS_TEXTS(X)              \
  X(sensitivity, Sensitivity, "balanced")     \
  X(dictionaryURL, DictionaryURL, "")         \
  X(escVi, EscVi, "off")                      \
  X(candidateSize, CandidateSize, "medium")   \
  X(candidateTheme, CandidateTheme, "system") \
  X(latestVersion, LatestVersion, "")         \
  X(syncFolder, SyncFolder, "")               \
  X(syncStatus, SyncStatus, "")               \
  X(aiProvider, AiProvider, "auto")           \
  X(aiModel, AiModel, "")                     \
  X(aiBaseURL, AiBaseURL, "")                 \
  X(aiAction, AiAction, "polish")

// Lists of bundle or provider identifiers: property, setter suffix, default. Each has also
// listedIn<Name>(value): whether the list holds `value`, read without a copy of the list.
#define GAREUM_SETTINGS_TEXT_LISTS(X)                                     \
  X(excludedApps, ExcludedApps, TextList())                               \
  X(pairedBracketApps, PairedBracketApps, TextList{"com.apple.TextEdit"}) \
  X(tabCompletionApps, TabCompletionApps, TextList{"com.apple.TextEdit"}) \
  X(viApps, ViApps, AppProfile::terminals())                              \
  X(aiConsentedProviders, AiConsentedProviders, TextList())

// Maps from bundle identifier to text, empty by default: property, setter suffix.
#define GAREUM_SETTINGS_TEXT_MAPS(X) \
  X(appModes, AppModes)              \
  X(tabCompletionHalted, TabCompletionHalted)

namespace gareum::app {

// Every read sees the store as it is now (its converted value is kept until the store tells of a
// change) and every write goes through at once. A key that is absent or holds a value of the wrong kind
// reads as the property's default, which is never written back (the device id excepted). Safe from any
// thread as far as the store is; compound steps are not atomic.
namespace Settings {

#define GAREUM_SETTINGS_DECLARE_BOOLEAN(name, Name, fallback) \
  bool name();                                                \
  void set##Name(bool value);
GAREUM_SETTINGS_BOOLEANS(GAREUM_SETTINGS_DECLARE_BOOLEAN)
#undef GAREUM_SETTINGS_DECLARE_BOOLEAN

#define GAREUM_SETTINGS_DECLARE_TEXT(name, Name, fallback) \
  std::string name();                                      \
  void set##Name(std::string_view value);
GAREUM_SETTINGS_TEXTS(GAREUM_SETTINGS_DECLARE_TEXT)
#undef GAREUM_SETTINGS_DECLARE_TEXT

#define GAREUM_SETTINGS_DECLARE_COLLECTION(Type, name, Name) \
  Type name();                                               \
  void set##Name(const Type& value);                         \
  void modify##Name(const std::function<void(Type&)>& change);
#define GAREUM_SETTINGS_DECLARE_TEXT_LIST(name, Name, fallback) \
  GAREUM_SETTINGS_DECLARE_COLLECTION(TextList, name, Name)      \
  bool listedIn##Name(std::string_view value);
#define GAREUM_SETTINGS_DECLARE_TEXT_MAP(name, Name) GAREUM_SETTINGS_DECLARE_COLLECTION(TextMap, name, Name)
GAREUM_SETTINGS_TEXT_LISTS(GAREUM_SETTINGS_DECLARE_TEXT_LIST)
GAREUM_SETTINGS_TEXT_MAPS(GAREUM_SETTINGS_DECLARE_TEXT_MAP)
// Further keys that switch when tapped alone, stored as ascending integers.
GAREUM_SETTINGS_DECLARE_COLLECTION(std::set<std::uint16_t>, extraTaps, ExtraTaps)
// The user's overrides of the command shortcuts; an entry without a binding disables its command.
GAREUM_SETTINGS_DECLARE_COLLECTION(Bindings, bindings, Bindings)
// The user's application profiles, stored as JSON data.
GAREUM_SETTINGS_DECLARE_COLLECTION(AppProfiles, profiles, Profiles)
#undef GAREUM_SETTINGS_DECLARE_TEXT_MAP
#undef GAREUM_SETTINGS_DECLARE_TEXT_LIST
#undef GAREUM_SETTINGS_DECLARE_COLLECTION

// Stored as "auto", "korean" or "english"; any other text reads as auto.
InputMode mode();
void setMode(InputMode value);
// Stored as "toggle", or "single" for every other kind; reads back as toggle or single-shot.
SwitchKind switchKind();
void setSwitchKind(SwitchKind value);
// Stored as "dubeolsik", "390" or "final".
KeyboardKind keyboard();
void setKeyboard(KeyboardKind value);
KeyMap::OptionKey optionKey();
void setOptionKey(KeyMap::OptionKey value);

// Always false; assigning stores false.
bool learning();
void setLearning(bool value);
// "always", "uncertain" or "never", else from the older key "candidateAlways".
std::string candidateWindow();
void setCandidateWindow(std::string_view value);
// The view of candidateWindow as "always" or not; writes candidateWindow only.
bool candidateAlways();
void setCandidateAlways(bool value);
// "all", "search" or "off", else from the older key "searchInline".
std::string inlineComposition();
void setInlineComposition(std::string_view value);
// Seconds, clamped to 30...600 on read and on write.
int keepAwakeInterval();
void setKeepAwakeInterval(int value);
// Seconds since 1970 of the last sync; 0 when none.
double syncLast();
void setSyncLast(double value);
// None removes the key.
std::optional<platform::Date> lastDictionaryFetch();
void setLastDictionaryFetch(std::optional<platform::Date> value);
std::optional<platform::Date> lastUpdateCheck();
void setLastUpdateCheck(std::optional<platform::Date> value);
// This device's sync identity: a stored id of 16 lowercase hexadecimal digits, else a new one, stored
// before it is returned.
std::string syncDeviceID();
// The stored name, else the computer's name, else "Mac"; the fallback is never stored.
std::string syncLabel();
void setSyncLabel(std::string_view value);

// The binding in force for a command: the user's entry when there is one, else the default.
std::optional<KeyBinding> binding(Command command);
// The user's profile for an application, else the built-in one while built-in profiles are on.
std::optional<AppProfile> profile(std::string_view bundle);
// Allows or disallows Tab completion in one application and clears its stopped state.
void setTabCompletion(bool enabled, std::string_view bundle);
// Turns a retired switch style ("hybrid", "cycle") into the automatic style.
void migrateInputStyle();
// Puts `applied`, the preset the engine took, in place of a stored sensitivity name it did not know.
// Stores nothing when no name is stored: a device that never chose one must not send the default to its
// other devices as a fresh choice.
void keepAppliedSensitivity(std::string_view applied);

}  // namespace Settings

}  // namespace gareum::app

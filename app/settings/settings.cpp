// The settings store and its scalar settings: Booleans, texts, enumerations, numbers, dates and the
// sync identity.
#include "settings/settings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

#include "platform/key_path.h"
#include "platform/process_info.h"
#include "settings/setting_values.h"
#include "settings/settings_cache.h"

namespace gareum::app {

namespace {

using platform::PropertyValue;

// Holds one process-wide store and turns its loosely typed values into typed settings. Cached
// getters first ask storeGeneration() for the store's number and convert the stored value again
// only when that number has changed; setters write straight to the store and leave the caches
// alone. The slot changes only under storeMutex(), while a raw pointer beside it lets the number
// be read without that lock. Code holding this mutex must not call defaults(), which takes it
// again.
std::mutex& storeMutex() {
  static std::mutex mutex;
  return mutex;
}

// Owns the store. Empty until the first use, and again after replaceDefaults() is given null;
// filledSlot() then makes the standard one.
std::shared_ptr<platform::Defaults>& storeSlot() {
  static std::shared_ptr<platform::Defaults> store;
  return store;
}

// The store in the slot, for the store number's reads without the lock, and the count of those reads
// under way: a replacement waits them out before it hands the old store back.
std::atomic<platform::Defaults*>& storeInUse() {
  static std::atomic<platform::Defaults*> store{nullptr};
  return store;
}

std::atomic<int>& storeReaders() {
  static std::atomic<int> readers{0};
  return readers;
}

// The slot's store, made when there is none. Under storeMutex().
std::shared_ptr<platform::Defaults>& filledSlot() {
  std::shared_ptr<platform::Defaults>& store = storeSlot();
  if (!store) {
    store = platform::standardDefaults(GAREUM_BUNDLE_ID);
    // Opens the lock-free path of storeGeneration(), which finds null here until the slot is
    // filled.
    storeInUse().store(store.get());
  }
  return store;
}

// The fallback stands in for an absent text only; a stored empty text is returned as it is.
std::string textOr(std::string_view key, std::string_view fallback) {
  return Settings::defaults()->string(key).value_or(std::string(fallback));
}

void storeText(std::string_view key, std::string_view value) {
  Settings::defaults()->set(key, PropertyValue(value));
}

// A value of another kind reads as none, just like an absent key.
std::optional<platform::Date> date(std::string_view key) {
  std::optional<PropertyValue> value = Settings::defaults()->object(key);
  if (const auto* stored = value ? value->get<platform::Date>() : nullptr)
    return *stored;
  return std::nullopt;
}

void storeDate(std::string_view key, std::optional<platform::Date> value) {
  if (value)
    Settings::defaults()->set(key, PropertyValue(*value));
  else
    Settings::defaults()->remove(key);
}

constexpr int kKeepAwakeLeast = 30;
constexpr int kKeepAwakeMost = 600;

// The engine's sync accepts these ids only; they also name a file in the shared folder.
bool validDeviceID(std::string_view id) {
  return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Drops the hyphens of a UUID, lowers its letters and keeps the first 16 digits:
// "0F8FAD5B-D9CB-469F-..." gives "0f8fad5bd9cb469f", the form validDeviceID() accepts.
std::string newDeviceID() {
  std::string id;
  for (char c : platform::processInfo().randomUUID())
    if (c != '-')
      id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // The minimum only ever shortens; a plain resize would pad a shorter id with null characters.
  id.resize(std::min<std::size_t>(id.size(), 16));
  return id;
}

// The Boolean reader: a Boolean, or a number equal to 0 or 1.
bool storedBool(std::string_view key, bool fallback) {
  std::optional<PropertyValue> value = Settings::defaults()->object(key);
  if (!value)
    return fallback;
  if (const auto* flag = value->get<bool>())
    return *flag;
  // A real 1.0 reads as true, while 2, 0.5 or the text "1" falls through to the fallback.
  if (value->is<std::int64_t>() || value->is<double>()) {
    std::optional<std::int64_t> number = values::exactInteger(*value);
    if (number == 0 || number == 1)
      return *number == 1;
  }
  return fallback;
}

}  // namespace

// The returned share keeps the store alive even if it is replaced meanwhile, but a caller that
// holds on to it goes on using the old store.
std::shared_ptr<platform::Defaults> Settings::defaults() {
  std::lock_guard lock(storeMutex());
  return filledSlot();
}

GAREUM_KEY_PATH std::uint64_t Settings::storeGeneration() {
  // Counted before the pointer is loaded: replaceDefaults() swaps the pointer first and then waits
  // for the count, so a reader that got the old pointer is always waited for.
  storeReaders().fetch_add(1);
  if (platform::Defaults* store = storeInUse().load()) {
    const std::uint64_t generation = store->generation();
    storeReaders().fetch_sub(1);
    return generation;
  }
  // The count must drop before the lock is taken. replaceDefaults() waits for zero while holding
  // that lock, so a reader still counted here would block both forever.
  storeReaders().fetch_sub(1);
  std::lock_guard lock(storeMutex());
  return filledSlot()->generation();
}

std::shared_ptr<platform::Defaults> Settings::replaceDefaults(std::shared_ptr<platform::Defaults> store) {
  std::lock_guard lock(storeMutex());
  // Keeps the old store owned while late readers finish with it. With a null `store`, the slot
  // stays empty until the next read or write fills it.
  std::shared_ptr<platform::Defaults> replaced = std::exchange(storeSlot(), std::move(store));
  // Published before the wait, so readers that arrive from now on use the new store and the count
  // can run down.
  storeInUse().store(storeSlot().get());
  while (storeReaders().load() != 0)
    std::this_thread::yield();
  return replaced;
}

// The property name is also the stored key: shiftSpace gives shiftSpace(), setShiftSpace() and the
// key "shiftSpace", so renaming a property abandons its stored value. Each getter has its own
// static cache.
#define GAREUM_SETTINGS_DEFINE_BOOLEAN(name, Name, fallback)      \
  bool Settings::name() {                                         \
    static Cached<bool> cache;                                    \
    return cache.get([] { return storedBool(#name, fallback); }); \
  }                                                               \
  void Settings::set##Name(bool value) {                          \
    defaults()->set(#name, PropertyValue(value));                 \
  }
GAREUM_SETTINGS_BOOLEANS(GAREUM_SETTINGS_DEFINE_BOOLEAN)
#undef GAREUM_SETTINGS_DEFINE_BOOLEAN

#define GAREUM_SETTINGS_DEFINE_TEXT(name, Name, fallback)     \
  std::string Settings::name() {                              \
    static Cached<std::string> cache;                         \
    return cache.get([] { return textOr(#name, fallback); }); \
  }                                                           \
  void Settings::set##Name(std::string_view value) {          \
    storeText(#name, value);                                  \
  }
GAREUM_SETTINGS_TEXTS(GAREUM_SETTINGS_DEFINE_TEXT)
#undef GAREUM_SETTINGS_DEFINE_TEXT

InputMode Settings::mode() {
  static Cached<InputMode> cache;
  return cache.get([] {
    std::optional<std::string> text = defaults()->string("mode");
    return text ? AppProfile::modeNamed(*text).value_or(InputMode::auto_) : InputMode::auto_;
  });
}

void Settings::setMode(InputMode value) {
  storeText("mode", AppProfile::nameOf(value));
}

SwitchKind Settings::switchKind() {
  static Cached<SwitchKind> cache;
  return cache.get([] {
    // A retired style such as "hybrid" also reads as single-shot here, until migrateInputStyle()
    // rewrites it.
    return defaults()->string("switchKind") == "toggle" ? SwitchKind::toggle : SwitchKind::singleShot;
  });
}

void Settings::setSwitchKind(SwitchKind value) {
  storeText("switchKind", value == SwitchKind::toggle ? "toggle" : "single");
}

KeyboardKind Settings::keyboard() {
  static Cached<KeyboardKind> cache;
  return cache.get([] {
    std::optional<std::string> text = defaults()->string("keyboard");
    if (text == "390")
      return KeyboardKind::sebeolsik390;
    if (text == "final")
      return KeyboardKind::sebeolsikFinal;
    // "dubeolsik" needs no test of its own, since an absent or unknown text gives the same layout.
    return KeyboardKind::dubeolsik;
  });
}

void Settings::setKeyboard(KeyboardKind value) {
  switch (value) {
    case KeyboardKind::sebeolsik390:
      return storeText("keyboard", "390");
    case KeyboardKind::sebeolsikFinal:
      return storeText("keyboard", "final");
    default:
      return storeText("keyboard", "dubeolsik");
  }
}

GAREUM_KEY_PATH KeyMap::OptionKey Settings::optionKey() {
  // Caches the optional, so an absent or unknown name is remembered too and not looked up again on
  // each key. An optional is not a scalar, so this cache works under its own lock.
  static Cached<std::optional<KeyMap::OptionKey>> cache;
  std::optional<KeyMap::OptionKey> key = cache.get([] {
    std::optional<std::string> text = defaults()->string("optionKey");
    return text ? KeyMap::OptionKey::fromRawValue(*text) : std::nullopt;
  });
  return key.value_or(KeyMap::OptionKey::special);
}

void Settings::setOptionKey(KeyMap::OptionKey value) {
  storeText("optionKey", value.rawValue());
}

bool Settings::learning() {
  return false;
}

void Settings::setLearning(bool) {
  defaults()->set("learning", PropertyValue(false));
}

std::string Settings::candidateWindow() {
  static Cached<std::string> cache;
  return cache.get([] {
    std::optional<std::string> text = defaults()->string("candidateWindow");
    if (text == "always" || text == "uncertain" || text == "never")
      return *text;
    // The older key goes through storedBool(), so a stored number 1 also means "always".
    return std::string(storedBool("candidateAlways", false) ? "always" : "uncertain");
  });
}

void Settings::setCandidateWindow(std::string_view value) {
  storeText("candidateWindow", value);
}

bool Settings::candidateAlways() {
  return candidateWindow() == "always";
}

// False stores "uncertain", also where "never" was stored before.
void Settings::setCandidateAlways(bool value) {
  storeText("candidateWindow", value ? "always" : "uncertain");
}

std::string Settings::inlineComposition() {
  static Cached<std::string> cache;
  return cache.get([] {
    std::optional<std::string> text = defaults()->string("inlineComposition");
    if (text == "all" || text == "search" || text == "off")
      return *text;
    std::optional<PropertyValue> older = defaults()->object("searchInline");
    // Only a real Boolean false means "off". Absent, true, or a number 0 gives "search", as this
    // does not go through storedBool().
    const bool* flag = older ? older->get<bool>() : nullptr;
    return std::string(flag && !*flag ? "off" : "search");
  });
}

void Settings::setInlineComposition(std::string_view value) {
  storeText("inlineComposition", value);
}

int Settings::keepAwakeInterval() {
  static Cached<int> cache;
  return cache.get([] {
    std::optional<PropertyValue> value = defaults()->object("keepAwakeInterval");
    std::optional<std::int64_t> seconds = value ? values::exactInteger(*value) : std::nullopt;
    // Clamped in 64 bits before narrowing, so 5000000000 becomes 600 instead of wrapping. 10
    // becomes 30; 45.5 is no exact integer and reads as the default 60.
    return static_cast<int>(std::clamp<std::int64_t>(seconds.value_or(60), kKeepAwakeLeast, kKeepAwakeMost));
  });
}

void Settings::setKeepAwakeInterval(int value) {
  defaults()->set("keepAwakeInterval", PropertyValue(std::clamp(value, kKeepAwakeLeast, kKeepAwakeMost)));
}

double Settings::syncLast() {
  return defaults()->real("syncLast");
}

void Settings::setSyncLast(double value) {
  defaults()->set("syncLast", PropertyValue(value));
}

std::optional<platform::Date> Settings::lastDictionaryFetch() {
  return date("lastDictionaryFetch");
}

void Settings::setLastDictionaryFetch(std::optional<platform::Date> value) {
  storeDate("lastDictionaryFetch", value);
}

std::optional<platform::Date> Settings::lastUpdateCheck() {
  return date("lastUpdateCheck");
}

void Settings::setLastUpdateCheck(std::optional<platform::Date> value) {
  storeDate("lastUpdateCheck", value);
}

std::string Settings::syncDeviceID() {
  // One share serves both the check and the write, so a replacement in between cannot split them
  // over two stores.
  std::shared_ptr<platform::Defaults> store = defaults();
  // A stored id of the wrong form, such as one with capital letters, is replaced like a missing
  // one.
  if (std::optional<std::string> stored = store->string("syncDeviceID"); stored && validDeviceID(*stored))
    return *stored;
  std::string id = newDeviceID();
  store->set("syncDeviceID", PropertyValue(id));
  return id;
}

// Read afresh each time: a cache follows only the store's number and would miss a change of the
// computer's name. An empty label or name counts as none.
std::string Settings::syncLabel() {
  if (std::optional<std::string> stored = defaults()->string("syncLabel"); stored && !stored->empty())
    return *stored;
  if (std::optional<std::string> name = platform::processInfo().computerName(); name && !name->empty())
    return *name;
  return "Mac";
}

void Settings::setSyncLabel(std::string_view value) {
  storeText("syncLabel", value);
}

void Settings::keepAppliedSensitivity(std::string_view applied) {
  // Reads the raw text, because sensitivity() would hide an absent name behind its default. An
  // equal name is not written again.
  if (std::optional<std::string> stored = defaults()->string("sensitivity"); stored && *stored != applied)
    storeText("sensitivity", applied);
}

void Settings::migrateInputStyle() {
  // Reads the raw text, since switchKind() cannot tell the retired names from single-shot. An
  // absent key differs from both names and so returns too.
  std::optional<std::string> kind = defaults()->string("switchKind");
  if (kind != "hybrid" && kind != "cycle")
    return;
  // With "single" stored, later runs return early, so a user's later change of autoLock or mode is
  // kept.
  storeText("switchKind", "single");
  defaults()->set("autoLock", PropertyValue(true));
  storeText("mode", "auto");
}

}  // namespace gareum::app

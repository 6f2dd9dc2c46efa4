// The settings store for the targets whose input ends up in it: a fresh one in memory, and every typed
// getter over it.
#pragma once

#include <memory>

#include "platform/defaults_fake.h"
#include "settings/settings.h"

namespace gareum::fuzz {

// A fresh in-memory store in place of the user's defaults.
inline void freshSettingsStore() {
  app::Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
}

// Reads every setting from the store in force, whatever kind each stored value has.
inline void readEverySetting() {
  namespace Settings = app::Settings;
#define GAREUM_FUZZ_READ(name, ...) Settings::name();
  GAREUM_SETTINGS_BOOLEANS(GAREUM_FUZZ_READ)
  GAREUM_SETTINGS_TEXTS(GAREUM_FUZZ_READ)
  GAREUM_SETTINGS_TEXT_LISTS(GAREUM_FUZZ_READ)
  GAREUM_SETTINGS_TEXT_MAPS(GAREUM_FUZZ_READ)
#undef GAREUM_FUZZ_READ
  Settings::extraTaps();
  Settings::bindings();
  Settings::profiles();
  Settings::mode();
  Settings::switchKind();
  Settings::keyboard();
  Settings::optionKey();
  Settings::candidateWindow();
  Settings::inlineComposition();
  Settings::keepAwakeInterval();
  Settings::syncLast();
  Settings::lastDictionaryFetch();
  for (app::Command command : app::Command::allCases())
    Settings::binding(command);
}

}  // namespace gareum::fuzz

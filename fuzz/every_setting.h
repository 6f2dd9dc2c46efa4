// Every typed getter of the settings, for the targets whose input ends up in the settings store.
#pragma once

#include "settings/settings.h"

namespace gareum::fuzz {

// Reads every setting from the store in force, whatever kind each stored value has.
inline void readEverySetting() {
  using app::Settings;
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

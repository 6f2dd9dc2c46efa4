// The enumerations the front end exchanges with the engine, cases in their binding order.
#pragma once

namespace gareum::app {

enum class InputMode { auto_, korean, english };

enum class KeyKind {
  text,
  space,
  switch_,
  candidate,
  backspace,
  escape,
  enter,
  tab,
  navigation,
  shortcut,
  other
};

enum class KeyboardKind { dubeolsik, sebeolsik390, sebeolsikFinal };

enum class SwitchKind { singleShot, cycle, toggle, hybrid };

}  // namespace gareum::app

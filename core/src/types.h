// Enumerations shared by the engine and the front end, in their binding case order.
#pragma once

namespace gareum {

enum class InputMode { auto_, korean, english };

enum class KeyKind { text, space, switch_, candidate, backspace, escape, enter, tab, navigation, shortcut, other };

enum class KeyboardKind { dubeolsik, sebeolsik390, sebeolsikFinal };

enum class SwitchKind { singleShot, cycle, toggle, hybrid };

}  // namespace gareum

// The input menu's services as the composition root fills them, and the writing panel's view of the
// menu's guarded target.
#pragma once

#include "input/input_menu.h"
#include "writing/ai_writing.h"

namespace gareum::app {

// The menu's target as the writing panel reads and writes it: the same guards, in UTF-16 text.
AIWritingTarget panelTarget(MenuWritingTarget target);

}  // namespace gareum::app

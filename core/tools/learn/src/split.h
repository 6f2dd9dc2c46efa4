// The document split and its guard words: words the engine already gets right and must keep right.
#pragma once

#include <string>

namespace gareum_learn::split {

struct GuardWord {
  std::string id;    // "guard-", "ko" or "en", "-", 12 digits of the guard digest
  std::string word;  // what the engine must show for the keys
  std::string keys;  // what is typed
  bool korean = false;
};

}  // namespace gareum_learn::split

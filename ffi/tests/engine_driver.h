// Test driver for the engine: a fresh engine in a temporary home, and typing key streams into it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "autocorrect.h"
#include "engine.h"
#include "test_support.h"

namespace gareum::engine::test {

using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;

// One key of a stream: ' ' is Space, '\n' Enter, '\b' Backspace, '\t' Tab, '^' the switch key,
// '\x1b' Escape; every other character is a text key typed on the US layout.
inline KeyResult press(Engine& engine, char c) {
  switch (c) {
    case ' ':
      return engine.handle(KeyKind::space, " ", " ");
    case '\n':
      return engine.handle(KeyKind::enter, "", "");
    case '\b':
      return engine.handle(KeyKind::backspace, "", "");
    case '\t':
      return engine.handle(KeyKind::tab, "", "");
    case '^':
      return engine.handle(KeyKind::switch_, "", "");
    case '\x1b':
      return engine.handle(KeyKind::escape, "", "");
    default: {
      std::string key(1, c);
      return engine.handle(KeyKind::text, key, key);
    }
  }
}

// Every result of the stream, in order.
inline std::vector<KeyResult> type_all(Engine& engine, std::string_view keys) {
  std::vector<KeyResult> results;
  for (char c : keys)
    results.push_back(press(engine, c));
  return results;
}

// The result of the stream's last key.
inline KeyResult type(Engine& engine, std::string_view keys) {
  KeyResult last;
  for (char c : keys)
    last = press(engine, c);
  return last;
}

// The text the stream commits, all results joined.
inline std::string committed(Engine& engine, std::string_view keys) {
  std::string text;
  for (const KeyResult& result : type_all(engine, keys))
    text += result.commit;
  return text;
}

// A whole-word fix of the built-in spelling group.
inline const autocorrect::Entry& spelling_word() {
  for (const autocorrect::Entry& entry : autocorrect::builtin()->entries())
    if (entry.group == autocorrect::Group::spelling && entry.kind == autocorrect::Kind::word)
      return entry;
  throw std::runtime_error("no spelling word in the built-in table");
}

// A home folder with the learning file "words.json" and "adaptive.json" in "Gareum" under it.
class EngineHome {
 public:
  EngineHome() { std::filesystem::create_directories(folder()); }

  std::shared_ptr<Engine> open() const { return Engine::new_(home_.path().string(), store_path().string()); }

  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path folder() const { return home_ / "Gareum"; }
  std::filesystem::path store_path() const { return folder() / "words.json"; }
  std::filesystem::path adaptive_path() const { return folder() / "adaptive.json"; }
  // Every file in the folder other than the lock file, by name.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      if (entry.path().filename() != "words.json.lock")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempFolder home_{"gareum-engine"};
};

}  // namespace gareum::engine::test

// The replay set beside the application's engine: a sample of Korean headwords drawn with a fixed
// seed from a hunspell dictionary, what the application types for each word's keys typed alone and
// ended with Space, and the words on which the learning tool's replay decides otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "hangul.h"
#include "replay.h"
#include "test_support.h"
#include "text.h"
#include "unicode.h"

namespace gareum_learn::agreement {

// The headwords of a hunspell .dic file (its first line is the count) that the tool would collect
// as a word of a document (hunspell-ko spells them in conjoining jamo, which the collection
// composes), in file order, repeats dropped.
inline std::vector<std::string> hangul_headwords(const std::filesystem::path& dic) {
  std::ifstream in(dic, std::ios::binary);
  std::vector<std::string> words;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::map<std::string, std::uint32_t> found = text::words(line.substr(0, line.find_first_of("/\t \r")));
    if (found.size() != 1)
      continue;
    std::string word = found.begin()->first;
    bool hangul = true;
    for (std::size_t pos = 0; hangul && pos < word.size();)
      hangul = gareum::hangul::is_syllable(gareum::unicode::next(word, pos));
    if (hangul && (words.empty() || words.back() != word))
      words.push_back(std::move(word));
  }
  return words;
}

// `count` of the words (all when there are fewer), drawn without repeats by a seeded shuffle.
inline std::vector<std::string> sample(std::vector<std::string> words,
                                       std::size_t count,
                                       std::uint64_t seed) {
  std::mt19937_64 random(seed);
  count = std::min(count, words.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t j = i + static_cast<std::size_t>(random() % (words.size() - i));
    std::swap(words[i], words[j]);
  }
  words.resize(count);
  return words;
}

// The application's engine typing each word as the first word of a text field: focus moving to
// the field ends whatever came before (as the application does, through commit_pending), the keys
// go in as text keys, then Space. The document takes every commit and, where the engine leaves a
// key unhandled, the character itself.
class Application {
 public:
  std::string type(std::string_view keys) {
    engine_->commit_pending();
    std::string document;
    for (char key : keys) {
      std::string text(1, key);
      gareum::engine::KeyResult result = engine_->handle(gareum::KeyKind::text, text, text);
      document += result.commit;
      if (!result.handled)
        document += text;
    }
    gareum::engine::KeyResult space = engine_->handle(gareum::KeyKind::space, "", "");
    document += space.commit;
    if (!space.handled)
      document += " ";
    if (document.ends_with(' '))
      document.pop_back();
    return document;
  }

 private:
  gareum::test::TempFolder folder_{"gareum-learn-agreement"};
  std::shared_ptr<gareum::engine::Engine> engine_ =
      gareum::engine::Engine::new_(replay::kReplayHome, (folder_ / "words.json").string());
};

struct Difference {
  std::string word;
  std::string keys;
  std::string application;
  std::string replay;
};

// The words whose keys the application and the replay over an empty memory type differently.
inline std::vector<Difference> differences(const std::vector<std::string>& words) {
  replay::Memory empty;
  auto engine = replay::Engine::new_(empty, std::nullopt);
  Application application;
  std::vector<Difference> out;
  for (const std::string& word : words) {
    std::string keys = gareum::hangul::to_keys(word);
    std::string typed = application.type(keys);
    std::string replayed = engine->decide(keys).text;
    if (typed != replayed)
      out.push_back({word, keys, typed, replayed});
  }
  return out;
}

}  // namespace gareum_learn::agreement

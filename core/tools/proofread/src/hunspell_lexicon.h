// The pinned Hunspell dictionary: manifest, verification of its files and the speller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "lexicon.h"

struct Hunhandle;

namespace gareum_proofread {

// DICTIONARY_MANIFEST: the manifest compiled into the program, generated from the shipped files.
std::string_view dictionary_manifest();

namespace native {

struct FileLock {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
};

struct Lock {
  std::string id;
  std::vector<FileLock> files;
};

// The two records a manifest pins; other keys are ignored. Nothing for a text that is not one
// JSON object, repeats a key, or lacks "id" or "files" or gives either a wrong type.
std::optional<Lock> parse_lock(std::string_view manifest);

class HunspellLexicon : public Lexicon {
 public:
  // Verifies every pinned file of `folder` (raw path bytes) against the embedded manifest, then
  // creates the speller and checks it on three known words.
  static Result<std::unique_ptr<HunspellLexicon>> load_pinned(const std::string& folder);
  static Result<std::unique_ptr<HunspellLexicon>> load_pinned(const std::string& folder,
                                                              std::string_view manifest);

  ~HunspellLexicon() override;
  HunspellLexicon(const HunspellLexicon&) = delete;
  HunspellLexicon& operator=(const HunspellLexicon&) = delete;

  bool contains(std::string_view word) override;
  std::vector<std::string> suggest(std::string_view word) override;
  const std::string& dictionary() const override { return id_; }

 private:
  HunspellLexicon(std::string id, Hunhandle* speller) : id_(std::move(id)), speller_(speller) {}

  std::string id_;
  Hunhandle* speller_;
};

}  // namespace native
}  // namespace gareum_proofread

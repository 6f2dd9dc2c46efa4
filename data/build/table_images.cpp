// Build step: writes the read-only images of the large embedded tables (the two word lists, the Korean
// syllable and English letter models, the context key model) into the folder it is given. Each is made
// by the engine's own reader from the files in data/, so a program using the image holds the very
// same table without reading the text.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "context.h"
#include "detector_lexicon.h"
#include "scorer.h"

namespace {

bool write(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path partial = file;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
      return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, file, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gareum-table-images FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  using namespace gareum;
  bool written = write(folder / "word-lists.image", detector::Shared::get()->word_lists_image()) &&
                 write(folder / "language-model.image", scorer::LanguageModel::shared()->image()) &&
                 write(folder / "context-keys.image", context::KeyboardModel::shared().image());
  if (!written) {
    std::cerr << "gareum-table-images: cannot write into " << folder << "\n";
    return 1;
  }
  return 0;
}

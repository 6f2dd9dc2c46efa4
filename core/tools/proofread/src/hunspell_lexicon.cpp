// The pinned Hunspell dictionary: manifest, verification of its files and the speller.
#include "hunspell_lexicon.h"

#include <fcntl.h>
#include <hunspell.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "digest.h"
#include "json_lines.h"
#include "unicode.h"

namespace gareum_proofread::native {
namespace {

// Gives access to a Hunspell speller once each file listed in a manifest has matched its recorded
// size and SHA-256 digest. load_pinned parses the manifest, verifies the files in manifest order,
// creates the speller and tries these words on it; the first failure ends the load with an error
// code. The resulting lexicon owns the speller handle until its destructor, and contains and
// suggest both work on that handle.
constexpr std::string_view kSelfCheckWords[] = {"안녕하세요", "돼요", "학교에"};

// An empty folder leaves the name relative to the working directory, and a trailing slash isn't
// doubled: "d" and "d/" both give "d/ko.aff".
std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  if (folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

// Reads at most size + 1 bytes of the file and compares length and digest with the pin.
Status verify(const std::string& path, const FileLock& pin) {
  // Without blocking: opening a FIFO would otherwise wait for a writer for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return Error{"dictionary_file_missing"};
  struct stat info {};
  // The type is checked on the open descriptor, not on the path, so it describes the very file
  // that is read below. Directories, FIFOs and devices end here.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error{"dictionary_read_failed"};
  }
  gareum::digest::Sha256 sha;
  std::uint64_t total = 0;
  // One byte beyond the pinned size is enough to expose a longer file without reading all of it.
  // For a pin of 100 bytes, a file of 150 stops at a total of 101, which differs from 100.
  std::uint64_t limit = pin.size + 1;
  std::string buffer(1 << 16, '\0');
  bool failed = false;
  while (total < limit) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - total));
    ssize_t got = ::read(fd, buffer.data(), want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0)
      break;
    sha.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  if (failed)
    return Error{"dictionary_read_failed"};
  // A short file, a long file and changed content of the right length all give the same code; read
  // errors were reported separately above.
  if (total != pin.size || sha.hex() != pin.sha256)
    return Error{"dictionary_integrity_failed"};
  return {};
}

// Hunspell takes the path as a C string, which a zero byte would cut short.
bool usable_path(const std::string& path) {
  return path.find('\0') == std::string::npos && gareum::unicode::valid_utf8(path);
}

}  // namespace

// One malformed entry refuses the whole manifest, so no caller sees a partial list of pins. The
// size must be an unsigned integer: -1 and 1.0 are both refused.
std::optional<Lock> parse_lock(std::string_view manifest) {
  std::optional<json::Value> value = json::parse_strict(manifest);
  if (!value || !value->is_object())
    return std::nullopt;
  auto id = value->find("id");
  auto files = value->find("files");
  if (id == value->end() || !id->is_string() || files == value->end() || !files->is_array())
    return std::nullopt;
  Lock lock{id->get<std::string>(), {}};
  for (const json::Value& entry : *files) {
    if (!entry.is_object())
      return std::nullopt;
    auto name = entry.find("name");
    auto size = entry.find("size");
    auto sha256 = entry.find("sha256");
    if (name == entry.end() || !name->is_string() || size == entry.end() || !size->is_number_unsigned() ||
        sha256 == entry.end() || !sha256->is_string())
      return std::nullopt;
    lock.files.push_back({name->get<std::string>(), size->get<std::uint64_t>(), sha256->get<std::string>()});
  }
  return lock;
}

Result<std::unique_ptr<HunspellLexicon>> HunspellLexicon::load_pinned(const std::string& folder) {
  return load_pinned(folder, dictionary_manifest());
}

Result<std::unique_ptr<HunspellLexicon>> HunspellLexicon::load_pinned(const std::string& folder,
                                                                      std::string_view manifest) {
  std::optional<Lock> lock = parse_lock(manifest);
  if (!lock)
    return Error{"invalid_embedded_manifest"};
  // All pins are checked before Hunspell opens anything, and the first mismatch decides the error
  // code.
  for (const FileLock& pin : lock->files) {
    Status verified = verify(join(folder, pin.name), pin);
    if (!verified)
      return Error{verified.code()};
  }
  std::string affix = join(folder, "ko.aff");
  std::string words = join(folder, "ko.dic");
  if (!usable_path(affix) || !usable_path(words))
    return Error{"invalid_dictionary_path"};
  Hunhandle* speller = Hunspell_create(affix.c_str(), words.c_str());
  if (speller == nullptr)
    return Error{"dictionary_self_check_failed"};
  // From here the lexicon owns the handle, so each later return releases it through the
  // destructor. The constructor is private, which is why make_unique can't be used.
  std::unique_ptr<HunspellLexicon> lexicon(new HunspellLexicon(lock->id, speller));
  for (std::string_view word : kSelfCheckWords)
    if (!lexicon->contains(word))
      return Error{"dictionary_self_check_failed"};  // the speller goes with the lexicon
  return lexicon;
}

HunspellLexicon::~HunspellLexicon() {
  Hunspell_destroy(speller_);
}

// The view needn't end in a zero byte, so the word is copied for the C interface. A word with a
// zero byte inside is rejected first; otherwise only the part before it would be looked up.
bool HunspellLexicon::contains(std::string_view word) {
  if (word.find('\0') != std::string_view::npos)
    return false;
  std::string owned(word);
  return Hunspell_spell(speller_, owned.c_str()) != 0;
}

std::vector<std::string> HunspellLexicon::suggest(std::string_view word) {
  if (word.find('\0') != std::string_view::npos)
    return {};
  std::string owned(word);
  char** list = nullptr;
  // Hunspell allocates the list and its strings. They are copied into out and then given back
  // through Hunspell_free_list, so nothing returned points into the library's memory.
  int count = Hunspell_suggest(speller_, &list, owned.c_str());
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i)
    if (list[i] != nullptr)
      out.emplace_back(list[i]);
  if (list != nullptr)
    Hunspell_free_list(speller_, &list, count);
  return out;
}

}  // namespace gareum_proofread::native

// The built shared library as a plug-in host or a binding meets it: opened at run time, typed into
// through its C exports alone, and exporting exactly the functions of the interface description.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/wire.h"
#include "gareum/engine_abi.h"
#include "test_support.h"

namespace gareum::boundary::library_test {
namespace {

// The names of the functions the library file defines for others, read from its dynamic symbol table.
std::vector<std::string> exported_names(const char* path) {
  // Opening at the end makes tellg() give the file size, which sizes the buffer; seekg(0) then
  // goes back to the start so the read fills it.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file)
    throw std::runtime_error(std::string("cannot open ") + path);
  std::string image(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0).read(image.data(), static_cast<std::streamsize>(image.size()));
  // Checked access to the image for the offsets read from the file itself. The size is compared
  // with what remains after the offset, because the sum offset + size could wrap around and pass.
  auto at = [&image](std::size_t offset, std::size_t size) {
    if (offset > image.size() || size > image.size() - offset)
      throw std::runtime_error("the library file ends inside its own tables");
    return image.data() + offset;
  };
  Elf64_Ehdr header;
  // The tables are copied out with memcpy rather than read through a cast pointer, since nothing
  // aligns them inside the character buffer.
  std::memcpy(&header, at(0, sizeof header), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("not a 64-bit ELF file");
  // Headers are stepped by the entry size the file states, while only the known part of each is
  // copied.
  auto section = [&](std::size_t index) {
    Elf64_Shdr found;
    std::memcpy(&found, at(header.e_shoff + index * header.e_shentsize, sizeof found), sizeof found);
    return found;
  };
  std::vector<std::string> names;
  for (std::size_t index = 0; index < header.e_shnum; ++index) {
    const Elf64_Shdr symbols = section(index);
    if (symbols.sh_type != SHT_DYNSYM)
      continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, at(symbols.sh_offset + offset, sizeof symbol), sizeof symbol);
      unsigned char binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined symbols are imports and local ones cannot be linked against, so both are
      // skipped. The symbol type is not looked at: an exported variable or a weak template
      // instance would be listed too and make the comparison fail.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      const char* name = at(strings.sh_offset + symbol.st_name, 1);
      // The length is capped at the end of the image, in case the name has no terminator. The
      // one-byte check before it keeps the subtraction from going below zero.
      names.emplace_back(name, strnlen(name, image.size() - (strings.sh_offset + symbol.st_name)));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the boundary's description says the library exports: the handle and buffer services, the
// compatibility check, and for each entry of the interface tables its function and its checksum.
std::vector<std::string> described_names() {
// An entry named handle becomes "gareum_engine_handle", "gareum_engine_checksum_handle", and its
// other arguments are dropped. The trailing comma lets the three tables follow one another inside
// the initializer list.
#define LIBRARY_TEST_ENTRY(name, ...) "gareum_engine_" #name, "gareum_engine_checksum_" #name,
  std::vector<std::string> names = {"gareum_engine_clone",
                                    "gareum_engine_free",
                                    "gareum_engine_contract_version",
                                    "gareum_engine_buffer_from_bytes",
                                    "gareum_engine_buffer_free",
                                    GAREUM_ENGINE_CONSTRUCTOR(LIBRARY_TEST_ENTRY)
                                        GAREUM_ENGINE_FUNCTIONS(LIBRARY_TEST_ENTRY)
                                            GAREUM_ENGINE_OPERATIONS(LIBRARY_TEST_ENTRY)};
#undef LIBRARY_TEST_ENTRY
  // Sorted like exported_names, so comparing the two vectors ignores order but still notices a
  // duplicate.
  std::sort(names.begin(), names.end());
  return names;
}

// The library opened as a host opens it. It stays open to the end of the process, as its tables do.
class OpenedLibrary {
 public:
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one makes the open
  // fail here instead of at a later call. A failed open leaves a null handle, which the caller has
  // to check.
  OpenedLibrary() : handle_(::dlopen(GAREUM_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  void* handle() const { return handle_; }

  template <class Function>
  Function* function(const char* name) const {
    // The type comes from the header's declaration but the symbol from a string, so the two must
    // name the same function. An absent symbol gives null.
    return reinterpret_cast<Function*>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

TEST(BoundaryLibrary, OpensAtRunTimeAndTypesAWordThroughItsExports) {
  OpenedLibrary library;
  ASSERT_NE(library.handle(), nullptr) << ::dlerror();
  auto* from_bytes =
      library.function<decltype(gareum_engine_buffer_from_bytes)>("gareum_engine_buffer_from_bytes");
  auto* free_buffer = library.function<decltype(gareum_engine_buffer_free)>("gareum_engine_buffer_free");
  auto* make = library.function<decltype(gareum_engine_new)>("gareum_engine_new");
  auto* clone = library.function<decltype(gareum_engine_clone)>("gareum_engine_clone");
  auto* release = library.function<decltype(gareum_engine_free)>("gareum_engine_free");
  auto* handle = library.function<decltype(gareum_engine_handle)>("gareum_engine_handle");
  auto* version =
      library.function<decltype(gareum_engine_contract_version)>("gareum_engine_contract_version");
  ASSERT_TRUE(from_bytes && free_buffer && make && clone && release && handle && version);
  EXPECT_EQ(version(), GAREUM_ENGINE_CONTRACT_VERSION);

  CallStatus status{GAREUM_CALL_SUCCESS, EngineBuffer{0, 0, nullptr}};
  auto buffer = [&](std::string_view bytes) {
    return from_bytes(ByteView{static_cast<std::int32_t>(bytes.size()),
                               reinterpret_cast<const std::uint8_t*>(bytes.data())},
                      &status);
  };
  gareum::test::TempFolder home{"gareum-library"};
  std::uint64_t engine = make(buffer(home.path().string()), buffer((home / "words.json").string()), &status);
  ASSERT_EQ(status.code, GAREUM_CALL_SUCCESS);
  ASSERT_NE(engine, 0u);

  std::string committed;
  for (char key : std::string_view("dkssud ")) {
    Writer kind;
    kind.i32(key == ' ' ? 2 : 1);  // KeyKind space or text, counted from 1
    const std::string text(1, key);
    // The engine handle goes into each call as a fresh clone, and the original is released once
    // after the loop. Of the buffers in this call, the test frees only the result.
    EngineBuffer result =
        handle(clone(engine, &status), buffer(kind.data()), buffer(text), buffer(text), &status);
    ASSERT_EQ(status.code, GAREUM_CALL_SUCCESS);
    // The bytes are copied before the buffer is freed, because the reader works on them
    // afterwards.
    std::string bytes(reinterpret_cast<const char*>(result.data), result.length);
    free_buffer(result, &status);
    Reader reader(bytes);
    engine::KeyResult decoded{};
    ASSERT_TRUE(decode(reader, decoded)) << reader.reason();
    committed += decoded.commit;
  }
  // On the Korean layout d-k-s is 안 and s-u-d is 녕; the Space commits the word together with a
  // blank.
  EXPECT_EQ(committed, "안녕 ");
  release(engine, &status);
  EXPECT_EQ(status.code, GAREUM_CALL_SUCCESS);
}

TEST(BoundaryLibrary, ExportsExactlyTheFunctionsOfTheDescription) {
  EXPECT_EQ(exported_names(GAREUM_ENGINE_LIBRARY), described_names());
}

}  // namespace
}  // namespace gareum::boundary::library_test

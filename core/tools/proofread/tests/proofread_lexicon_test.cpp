// The pinned dictionary: manifest records, verification of the four files, the speller.
#include "hunspell_lexicon.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "digest.h"
#include "process.h"

namespace gareum_proofread::native {
namespace {

using proofread_test::DictionaryCopy;

using gareum::test::read_file;
using gareum::test::write_file;

// A manifest pinning the four files of `folder` as they are now.
std::string manifest_for(const std::string& folder, const std::string& id = "test-id") {
  // Sizes and digests are read at call time. Called before a change to the copy, the manifest
  // makes the changed file fail; called after it, the changed file passes verification and later
  // steps can be tested.
  std::string files;
  for (const char* name : {"ko.aff", "ko.dic", "LICENSE.md", "LICENSE.GPL-3"}) {
    std::string bytes = read_file(folder + "/" + name);
    // The separator is empty only for the first entry, which keeps the array free of a leading or
    // trailing comma.
    files += std::string(files.empty() ? "" : ",") + "{\"name\":\"" + name +
             "\",\"size\":" + std::to_string(bytes.size()) + ",\"sha256\":\"" +
             gareum::digest::sha256_hex(bytes) + "\"}";
  }
  // The nested "extra" member makes each load through this manifest also prove that unknown keys
  // are skipped. The id is inserted without escaping, so it must hold no quotes or backslashes.
  return "{\"schema_version\":1,\"id\":\"" + id + "\",\"extra\":{\"x\":[1]},\"files\":[" + files + "]}";
}

// Success maps to an empty string, so comparing with an expected code also fails when the load
// unexpectedly succeeds.
std::string code_of(const Result<std::unique_ptr<HunspellLexicon>>& result) {
  return result.ok() ? "" : result.error().code;
}

TEST(ProofreadLexicon, ParsesTheLockAndIgnoresOtherKeys) {
  // "version" and "note" are the unknown keys here, one at the top level and one inside a file
  // entry.
  auto lock = parse_lock(
      R"({"id":"d","version":"1","files":[{"name":"ko.aff","size":3,"sha256":"ab","note":true}]})");
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->id, "d");
  ASSERT_EQ(lock->files.size(), 1u);
  EXPECT_EQ(lock->files[0].name, "ko.aff");
  EXPECT_EQ(lock->files[0].size, 3u);
  EXPECT_EQ(lock->files[0].sha256, "ab");
  // These cover a missing id or list, a repeated key, wrong types, a size that is negative,
  // fractional or absent, and text after the closing brace.
  const char* refused[] = {
      R"({"files":[]})",
      R"({"id":"d"})",
      R"({"id":"d","id":"e","files":[]})",
      R"({"id":7,"files":[]})",
      R"({"id":"d","files":{}})",
      R"({"id":"d","files":[{"name":"a","size":-1,"sha256":"x"}]})",
      R"({"id":"d","files":[{"name":"a","size":1.5,"sha256":"x"}]})",
      R"({"id":"d","files":[{"name":"a","sha256":"x"}]})",
      R"({"id":"d","files":[]} x)",
  };
  for (const char* text : refused)
    EXPECT_FALSE(parse_lock(text)) << text;
}

TEST(ProofreadLexicon, EmbeddedManifestPinsTheFixture) {
  DictionaryCopy copy;
  // Without a manifest argument the pins come from the one built into the program, so editing the
  // fixture files breaks this test until that manifest matches them again.
  auto lexicon = HunspellLexicon::load_pinned(copy.path());
  ASSERT_TRUE(lexicon.ok()) << code_of(lexicon);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The next
  // check fixes the rest of the name at 12 characters.
  EXPECT_EQ(lexicon.value()->dictionary().rfind("fixture-ko-1.0-", 0), 0u);
  EXPECT_EQ(lexicon.value()->dictionary().size(), std::string("fixture-ko-1.0-").size() + 12);
  EXPECT_TRUE(lexicon.value()->contains("학교"));
  EXPECT_FALSE(lexicon.value()->contains("학꾜"));
  EXPECT_EQ(lexicon.value()->suggest("학꾜"), std::vector<std::string>{"학교"});
  // Each Hangul syllable takes three UTF-8 bytes, so the length 7 keeps the NUL after the six
  // bytes of the word. Code that passed the bytes on as a C string would stop at the NUL and
  // accept "학교".
  EXPECT_FALSE(lexicon.value()->contains(std::string("학교\0", 7)));
  EXPECT_TRUE(lexicon.value()->suggest(std::string("학꾜\0", 7)).empty());
}

TEST(ProofreadLexicon, RefusesFilesThatDifferFromThePins) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; a case that needs
    // captured state would not convert.
    void (*change)(const DictionaryCopy&);
    const char* code;
  };
  const Case cases[] = {
      {"missing licence", [](const DictionaryCopy& c) { std::filesystem::remove(c.file("LICENSE.md")); },
       "dictionary_file_missing"},
      {"missing folder", [](const DictionaryCopy& c) { std::filesystem::remove_all(c.path()); },
       "dictionary_file_missing"},
      {"one byte longer",
       [](const DictionaryCopy& c) { write_file(c.file("ko.dic"), read_file(c.file("ko.dic")) + "x"); },
       "dictionary_integrity_failed"},
      {"one byte changed",
       [](const DictionaryCopy& c) {
         // Flipping the lowest bit of the first byte keeps the size as pinned, so only the digest
         // can tell the difference. The case before this one changes the size instead.
         std::string bytes = read_file(c.file("LICENSE.GPL-3"));
         bytes[0] ^= 1;
         write_file(c.file("LICENSE.GPL-3"), bytes);
       },
       "dictionary_integrity_failed"},
      {"folder in place of a file",
       [](const DictionaryCopy& c) {
         // The name still exists but is no regular file, so the expected code is the read failure
         // and not the one for a missing file.
         std::filesystem::remove(c.file("ko.aff"));
         std::filesystem::create_directory(c.file("ko.aff"));
       },
       "dictionary_read_failed"},
      {"FIFO in place of a file, refused without waiting for a writer",
       [](const DictionaryCopy& c) {
         // A blocking open of a FIFO for reading waits until a writer appears, and none does here,
         // so a loader that opened it that way would hang the test.
         std::filesystem::remove(c.file("LICENSE.md"));
         ASSERT_EQ(::mkfifo(c.file("LICENSE.md").c_str(), 0600), 0);
       },
       "dictionary_read_failed"},
  };
  for (const Case& c : cases) {
    // Each case starts from a new copy, so a removed folder or file does not carry over into the
    // next one.
    DictionaryCopy copy;
    // The manifest has to be taken before the change; taken afterwards, it would pin the altered
    // bytes or try to read files that are gone.
    std::string manifest = manifest_for(copy.path());
    c.change(copy);
    EXPECT_EQ(code_of(HunspellLexicon::load_pinned(copy.path(), manifest)), c.code) << c.name;
  }
  DictionaryCopy copy;
  // The files are intact here, so the refusal comes from the manifest alone: "{}" has neither id
  // nor files.
  EXPECT_EQ(code_of(HunspellLexicon::load_pinned(copy.path(), "{}")), "invalid_embedded_manifest");
}

TEST(ProofreadLexicon, NonUtf8FolderIsRefusedAfterVerification) {
  // The byte 0xff occurs in no valid UTF-8 text, so the folder can exist on disk while its name
  // cannot be passed on as UTF-8.
  DictionaryCopy copy("dictionary-\xff");
  std::string manifest = manifest_for(copy.path());
  EXPECT_EQ(code_of(HunspellLexicon::load_pinned(copy.path(), manifest)), "invalid_dictionary_path");
  // With a file gone as well, both faults are present. Getting the missing-file code shows that
  // the files are verified before the path is judged.
  std::filesystem::remove(copy.file("LICENSE.md"));
  EXPECT_EQ(code_of(HunspellLexicon::load_pinned(copy.path(), manifest)), "dictionary_file_missing");
}

TEST(ProofreadLexicon, SpellerMustAcceptTheSelfCheckWords) {
  DictionaryCopy copy;
  std::string words = read_file(copy.file("ko.dic"));
  // The two syllables and the newline make 7 bytes, so exactly one line goes. If the fixture lost
  // this word, find would return npos and replace would throw.
  write_file(copy.file("ko.dic"), words.replace(words.find("돼요\n"), 7, ""));
  // The manifest is made after the edit, so the pins match and only the self-check can refuse the
  // dictionary.
  auto result = HunspellLexicon::load_pinned(copy.path(), manifest_for(copy.path()));
  EXPECT_EQ(code_of(result), "dictionary_self_check_failed");
  // A trailing slash and another id must not change the outcome: the files are still found and
  // verified, and the self-check refuses them again.
  auto same = HunspellLexicon::load_pinned(copy.path() + "/", manifest_for(copy.path(), "slash"));
  EXPECT_EQ(code_of(same), "dictionary_self_check_failed");
}

}  // namespace
}  // namespace gareum_proofread::native

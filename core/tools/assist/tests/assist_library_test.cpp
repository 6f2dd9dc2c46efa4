// The store file's written form, its reader, JSON string escapes and the paths beside the store.
#include "library.h"

#include <gtest/gtest.h>

#include "json.h"
#include "store.h"
#include "text.h"

namespace gareum_assist {
namespace {

TEST(AssistLibrary, WrittenFormReadsBack) {
  Library library;
  library.enabled = true;
  for (std::string text : {"zeta one", "say \"hi\" \\ 가나"}) {
    library.entries.push_back(Entry{phrase_id(text), text, 7, 19000});
  }
  std::string bytes = write_library(library);
  EXPECT_EQ(bytes, R"({"schema_version":1,"enabled":true,"entries":[{"id":")" + phrase_id("zeta one") +
                       R"(","text":"zeta one","copies":7,"last_copied_day":19000},{"id":")" +
                       phrase_id("say \"hi\" \\ 가나") +
                       R"(","text":"say \"hi\" \\ 가나","copies":7,"last_copied_day":19000}]})");
  EXPECT_EQ(read_library(bytes), library);
  // Key order and blanks do not matter when reading.
  EXPECT_EQ(read_library(" {\"entries\" : [], \"enabled\":false, \"schema_version\":1}\n"), Library{});
  // Bytes after a raw NUL would be dropped by the next save: such a file is not a store.
  EXPECT_FALSE(read_library(bytes + '\0' + "{}"));
}

TEST(AssistLibrary, StringEscapes) {
  std::string out;
  json::append_string(out, "\x01\x1f\b\t\n\f\r\"\\/\x7f\xc3\xa9");
  EXPECT_EQ(out, "\"\\u0001\\u001f\\b\\t\\n\\f\\r\\\"\\\\/\x7f\xc3\xa9\"");
}

TEST(AssistLibrary, PathsBesideTheStore) {
  struct Case {
    std::string path, lock;
  };
  const Case cases[] = {
      {"/a/personal-expressions.json", "/a/personal-expressions.json.lock"},
      {"/a/store", "/a/store.json.lock"},
      {"/a/.hidden", "/a/.hidden.json.lock"},
      {"/a/.x.y", "/a/.x.json.lock"},
      {"/a/x.y.z", "/a/x.y.json.lock"},
      {"/a.b/store", "/a.b/store.json.lock"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(derived_path(c.path, "json.lock"), c.lock) << c.path;
  EXPECT_EQ(derived_path("/a/personal-expressions.json", "json.tmp"), "/a/personal-expressions.json.tmp");
}

}  // namespace
}  // namespace gareum_assist

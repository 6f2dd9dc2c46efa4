// The privacy gates over document paths.
#include <gtest/gtest.h>

#include "learn_fixture.h"
#include "sources.h"

namespace gareum_learn::sources {
namespace {

namespace fs = std::filesystem;

// Filled by position: state, app_data, home, temp.
const Paths kPaths = {"/h/u/Library/Application Support/Gareum/Learning",
                      "/h/u/Library/Application Support/Gareum", "/h/u", "/var/tmp/user"};

// A refusal of nullopt means that the path is admitted.
struct Case {
  const char* path;
  std::optional<Code> refusal;
};

TEST(Sources, RefusalKeepsBroadAndPrivateFoldersOut) {
  // A protected folder's parents are too broad, since reading them would take in the folder too.
  // Names are compared whole, so .claudex and /var/tmp/users pass, but a name that merely starts
  // with gareum-ai is refused, in small letters only. Folders below home or temp are admitted.
  const Case cases[] = {
      {"/", codes::source_too_broad},
      {"/h/u", codes::source_too_broad},
      {"/h/u/", codes::source_too_broad},
      {"/h", codes::source_too_broad},
      {"/h/u/Library", codes::source_too_broad},
      {"/h/u/Library/Application Support", codes::source_too_broad},
      {"/h/u/Library/Application Support/Gareum", codes::source_refused},
      {"/h/u/Library/Application Support/Gareum/Learning/observations", codes::source_refused},
      {"/h/u/.claude", codes::source_refused},
      {"/h/u/.claude/projects/x.md", codes::source_refused},
      {"/h/u/.codex/sessions", codes::source_refused},
      {"/h/u/.claudex", std::nullopt},
      {"/h/u/Documents", std::nullopt},
      {"/h/u/Documents/gareum-ai-1234-5678/prompt.md", codes::source_refused},
      {"/h/u/gareum-ai", codes::source_refused},
      {"/h/u/Gareum-AI", std::nullopt},
      {"/h/u/gareum-a", std::nullopt},
      {"/var", codes::source_too_broad},
      {"/var/tmp/user", codes::source_too_broad},
      {"/var/tmp/user/notes", std::nullopt},
      {"/var/tmp/users", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.path, kPaths), c.refusal) << c.path;
}

TEST(Sources, RefusalComparesTheResolvedFormsOfTheProtectedFolders) {
  testing::Home home;
  fs::create_directories(home / "real/docs");
  fs::create_directory_symlink(home / "real", home / "alias");
  Paths paths = home.paths;
  // The protected folders are named through alias and the tested paths through real, so comparing
  // the text alone would find no match.
  paths.home = home / "alias";  // a home reached through a link
  paths.app_data = home / "alias/appdata";
  paths.state = home / "alias/appdata/Learning";
  fs::create_directories(home / "real/appdata");
  EXPECT_EQ(refusal(home / "real", paths), codes::source_too_broad);
  EXPECT_EQ(refusal(home / "real/appdata/x", paths), codes::source_refused);
  EXPECT_EQ(refusal(home / "real/docs", paths), std::nullopt);

  // Back to the fixture's paths, with temp alone behind the link: it resolves to real/t, which
  // makes real its parent and too broad.
  paths = home.paths;
  paths.temp = home / "alias/t";
  fs::create_directories(home / "real/t");
  EXPECT_EQ(refusal(home / "real", paths), codes::source_too_broad);
}

TEST(Sources, ExtensionAdmitsOnlyMarkdownAndText) {
  // The ending after the last dot decides, in either letter case. A name such as .md, with nothing
  // before its dot, has no extension. JSON and JSONL are refused with a code of their own, as
  // transcripts.
  const Case cases[] = {
      {"/d/notes.md", std::nullopt},
      {"/d/notes.MD", std::nullopt},
      {"/d/notes.Txt", std::nullopt},
      {"/d/a.b.txt", std::nullopt},
      {"/d/.md", codes::unsupported_type},
      {"/d/notes.", codes::unsupported_type},
      {"/d/notes", codes::unsupported_type},
      {"/d/notes.markdown", codes::unsupported_type},
      {"/d/notes.pdf", codes::unsupported_type},
      {"/d/notes.m\xff", codes::unsupported_type},
      {"/d/..", codes::unsupported_type},
      {"/d/", codes::unsupported_type},
      {"/d/chat.json", codes::transcript_refused},
      {"/d/log.JSONL", codes::transcript_refused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(extension_ok(c.path), c.refusal) << c.path;
}

}  // namespace
}  // namespace gareum_learn::sources

// gareum-learn as a process over a source of the largest size the collection takes: its evidence
// stays readable and within the memory budget, every run ends in a state of its own, and the
// source can still be listed and forgotten, with everything learned from it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "fsx.h"
#include "test_support.h"
#include "unicode.h"

namespace gareum_learn::learn_large_source_test {
namespace {

namespace fs = std::filesystem;
using gareum::test::TempFolder;
using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
#define GAREUM_LEARN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAREUM_LEARN_SANITIZED 1
#endif
#endif

constexpr int kNotes = 5000;  // the most files a folder source gives
// More distinct words than a document gives: a few to learn from first, then two-letter words,
// which are evidence but never candidates, so that a run gets through its checks in a few seconds.
constexpr int kLearnableWords = 10;
constexpr int kShortWords = 250;

// Words from a fixed sequence: two to four Hangul syllables or three to ten small letters, or two
// letters of either case.
class Words {
 public:
  std::string learnable() {
    std::u32string word;
    if (draw(2) == 0) {
      for (std::uint32_t n = 2 + draw(3); n > 0; --n)
        word.push_back(static_cast<char32_t>(0xAC00 + draw(11172)));
    } else {
      for (std::uint32_t n = 3 + draw(8); n > 0; --n)
        word.push_back(static_cast<char32_t>('a' + draw(26)));
    }
    return gareum::unicode::from_utf32(word);
  }
  std::string two_letters() {
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {letters[draw(52)], letters[draw(52)]};
  }

 private:
  std::uint32_t draw(std::uint32_t below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((state_ >> 33) % below);
  }
  std::uint64_t state_ = 61;
};

struct Machine {
  TempFolder root{"gareum-learn-large"};
  fs::path home = root / "home";
  fs::path notes = root / "notes";
  fs::path state = home / "Library/Application Support/Gareum/Learning";
  Words words;

  Machine() {
    fs::create_directories(home);
    fs::create_directories(root / "tmp");
    for (int n = 0; n < kNotes; ++n)
      write_note(n);
  }

  void write_note(int n) {
    std::string text;
    for (int i = 0; i < kLearnableWords; ++i)
      text += words.learnable() + " ";
    for (int i = 1; i <= kShortWords; ++i)
      text += words.two_letters() + (i % 20 == 0 ? "\n" : " ");
    gareum::test::write_file(
        notes / ("part-" + std::to_string(n % 25)) / ("note-" + std::to_string(n) + ".md"), text);
  }

  json learn(const std::vector<std::string>& arguments) {
    gareum::test::Result result =
        gareum::test::run(gareum::test::command_line(GAREUM_LEARN_BINARY, arguments), "",
                          {.environment = {"HOME=" + home.string(), "TMPDIR=" + (root / "tmp").string()},
                           .inherit_environment = false});
    EXPECT_FALSE(result.timed_out);
    json reply = json::parse(result.out, nullptr, false);
    EXPECT_EQ(reply.value("ok", false), true) << result.out;
    return reply;
  }

  // A run ends completed, with no change, or unfinished with its stage named, within the memory
  // budget, and leaves every file of the source readable.
  json run(int budget_seconds, const std::string& source) {
    json report = learn({"run", "--cadence", "daily", "--budget-seconds", std::to_string(budget_seconds)});
    std::string status = report.value("status", "");
    EXPECT_TRUE(status == "completed" || status == "no-change" || status == "incomplete") << report;
    if (status == "incomplete") {
      std::string stage = report.value("stage", "");
      EXPECT_TRUE(stage == "collection" || stage == "generation" || stage == "validation") << report;
    }
#ifndef GAREUM_LEARN_SANITIZED
    // Sanitizers take memory of their own; the budget is that of the program as shipped.
    EXPECT_NE(report.value("reason", ""), "memory_budget") << report;
    EXPECT_LT(report.value("peak_rss_mib", 0), 512) << report;
#endif
    for (const fs::path& file : files(source))
      EXPECT_LE(fs::file_size(file), fsx::kStateFileLimit) << file;
    return report;
  }

  // The files in the state folder, its subfolders included, whose names begin with `prefix`.
  std::vector<fs::path> files(std::string_view prefix) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(state)) {
      if (entry.path().filename().string().starts_with(prefix))
        found.push_back(entry.path());
    }
    return found;
  }
};

TEST(LargeSource, EveryRunEndsInItsOwnStateAndTheSourceCanBeListedAndForgotten) {
  Machine machine;
  json added = machine.learn({"source", "add", "--path", machine.notes.string()});
  std::string id = added.value("id", "");
  ASSERT_FALSE(id.empty()) << added;

  // A run with the whole daily budget reads every note and holds all their records at once; under a
  // sanitizer, whose own memory counts against the shipped budget, it may stop for memory first.
  json first = machine.run(120, id);
#ifdef GAREUM_LEARN_SANITIZED
  const bool whole = first.value("reason", "") != "memory_budget";
#else
  const bool whole = true;
#endif
  if (whole) {
    EXPECT_EQ(first["files"]["read"], kNotes) << first;
    EXPECT_EQ(first["files"]["truncated"], false) << first;
  }
  // A run stopped soon after a new note, in whatever stage.
  machine.write_note(kNotes);
  machine.run(1, id);

  json listed = machine.learn({"source", "list"});
  ASSERT_EQ(listed["sources"].size(), 1u) << listed;
  EXPECT_EQ(listed["sources"][0]["id"], id);
  EXPECT_FALSE(listed["sources"][0].contains("error")) << listed;
  EXPECT_GE(listed["sources"][0]["documents"].get<int>(), whole ? kNotes : 1) << listed;

  json forgotten = machine.learn({"source", "forget", "--id", id});
  EXPECT_EQ(forgotten["forgotten"], id) << forgotten;
  EXPECT_EQ(machine.learn({"source", "list"})["sources"].size(), 0u);
  EXPECT_TRUE(machine.files(id).empty());
  EXPECT_TRUE(machine.files("decided.").empty());
}

}  // namespace
}  // namespace gareum_learn::learn_large_source_test

// Every file the learning tool reads refuses bytes after its JSON value: a NUL tail is a damaged
// file, not the end of the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "asset.h"
#include "eval.h"
#include "learn_fixture.h"
#include "replay.h"
#include "state.h"

namespace gareum_learn {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;

// Checks one rule for each kind of file the tool loads: a NUL after the JSON makes the whole file
// unreadable, whatever follows it. Each case pairs a step that writes a good file with one that
// reads it back through the class in charge, and a single loop damages the file between the two.
// This id has the full "s-" and sixteen hex digits, because the store refuses to save observations
// under any other form.
const std::string kSource = "s-00000000000000aa";

TEST(LearnFiles, ANulAndWhateverFollowsMakeEveryFileUnreadable) {
  testing::Home home;
  state::Store store(home.paths.state);
  eval::Area area(home.paths.state / "eval");

  struct Case {
    const char* name;
    fs::path file;
    // The writers return nothing because ASSERT_TRUE leaves by a plain return, which a function
    // with a result would not allow.
    std::function<void()> write;        // a good file, as the tool writes it
    std::function<std::string()> read;  // the read's code; "" when it succeeds
    std::string_view code;
  };
  // The parameter is generic because every reader returns a result of another type; turning each
  // into its code text lets one table hold them all.
  auto code_of = [](const auto& result) { return std::string(result.ok() ? "" : result.code().text); };
  const Case cases[] = {
      {"state.json", home.paths.state / "state.json",
       [&] {
         state::State state = state::new_state();
         state.paused = true;
         ASSERT_TRUE(store.save_state(state).ok());
       },
       [&] { return code_of(store.state()); }, codes::state_corrupt.text},
      {"candidates.json", home.paths.state / "candidates.json",
       [&] {
         state::Candidate candidate;
         candidate.id = "c-0000000000000001";
         candidate.word = "zkfrk";
         ASSERT_TRUE(store.save_candidates({candidate}).ok());
       },
       [&] { return code_of(store.candidates()); }, codes::state_corrupt.text},
      {"an observation file", home.paths.state / "observations" / (kSource + ".json"),
       [&] {
         state::Doc doc;
         doc.id = "d-00000000000000000001";
         doc.words = {{"zkfrk", 3}};
         ASSERT_TRUE(store.save_observations(kSource, {doc}).ok());
       },
       [&] { return code_of(store.observations(kSource)); }, codes::state_corrupt.text},
      {"an asset", asset::asset_path(home.paths.state, 1),
       [&] {
         asset::Asset stored;
         // The version must match the number in the path above, or the loop would look for a file
         // that was not written.
         stored.version = 1;
         stored.verdict = "verified";
         stored.entries = {{"keep", "zkfrk", {kSource}}};
         ASSERT_TRUE(store.save_asset(stored).ok());
       },
       [&] { return code_of(store.asset(1)); }, codes::state_corrupt.text},
      {"labels.json", home.paths.state / "eval" / "labels.json",
       [&] {
         eval::Labels labels;
         labels.labels.push_back({"g-1", "dkssud", "c", "ko", "s", 19'000, 1'700'000'000, "none"});
         ASSERT_TRUE(area.save_labels(labels).ok());
       },
       [&] { return code_of(area.labels()); }, codes::state_corrupt.text},
      {"seals.json", home.paths.state / "eval" / "seals.json",
       [&] {
         eval::Seal seal;
         seal.id = 1;
         seal.label_ids = {"g-1"};
         ASSERT_TRUE(area.save_seals({seal}).ok());
       },
       [&] { return code_of(area.seals()); }, codes::state_corrupt.text},
      {"words.json", home.paths.app_data / "words.json",
       [&] {
         // This file is written by hand and sits in the application data, not the state directory;
         // a failed read has its own code.
         write_file(home.paths.app_data / "words.json",
                    R"({"Format":2,"Entries":[{"Raw":"rk","Keys":"rk","Korean":true,"Sequence":1}]})");
       },
       [&] { return code_of(replay::Memory::read(home.paths.app_data)); }, codes::memory_unreadable.text},
  };
  for (const Case& c : cases) {
    // The lengths are given because a plain C string ends at its first NUL, which would leave the
    // first two tails empty. In the third tail the blanks are legal after JSON, so only the NUL
    // can cause the refusal.
    for (std::string tail : {std::string("\0", 1), std::string("\0junk", 5), std::string(" \0 ", 3)}) {
      SCOPED_TRACE(std::string(c.name) + " with a tail of " + std::to_string(tail.size()) + " bytes");
      // Each round starts by writing the file anew, since the round before left it damaged.
      c.write();
      // The good file must read first, so that a later failure can come only from the tail.
      ASSERT_EQ(c.read(), "");
      std::string damaged = read_file(c.file) + tail;
      write_file(c.file, damaged);
      EXPECT_EQ(c.read(), c.code);
      EXPECT_EQ(read_file(c.file), damaged);  // never repaired by reading
    }
  }
}

}  // namespace
}  // namespace gareum_learn

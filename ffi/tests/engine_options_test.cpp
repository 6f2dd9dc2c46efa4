// Engine options: sensitivity presets, switch behaviour, reservations, field flags and autocorrect groups.
#include <gtest/gtest.h>

#include "autocorrect.h"
#include "detector.h"
#include "engine_driver.h"

namespace gareum::engine {
namespace {

using test::EngineHome;
using test::press;
using test::spelling_word;
using test::type;

// Reads the numbers out of the live session's scorer, so a test sees what the detector really
// works with and not just the preset name the engine reports. Korean comes first in the pair,
// English second.
std::pair<double, double> thresholds(const Engine& engine) {
  return engine.inspect_session([](const session::Session& session) {
    const scorer::LanguageScorer& scorer = session.detector().scorer();
    return std::pair{scorer.korean_threshold(), scorer.english_threshold()};
  });
}

// The pieces from split are views into the text, so each is copied. Callers pass the temporary
// string of autocorrect_source(), which need not outlive the header of their loop.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : autocorrect::split(text, "\n"))
    lines.emplace_back(line);
  return lines;
}

TEST(EngineOptions, SensitivityPresetsSetTheScorerThresholds) {
  struct Case {
    std::string name;
    std::string applied;
    double threshold;
  };
  // Names are matched without regard to case or surrounding whitespace, and an unknown or empty
  // name means balanced. All rows run on one engine, in order: "fast" follows "conservative", so
  // its 2.0 shows a real fall back to balanced, where ignoring the name would have left 3.0.
  const Case cases[] = {
      {"  Aggressive\n", "aggressive", 1.5},
      {"conservative", "conservative", 3.0},
      {"fast", "balanced", 2.0},
      {"", "balanced", 2.0},
  };
  EngineHome home;
  auto engine = home.open();
  EXPECT_EQ(engine->sensitivity(), "balanced");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine->set_sensitivity(c.name), c.applied);
    EXPECT_EQ(engine->sensitivity(), c.applied);
    EXPECT_EQ(thresholds(*engine), std::pair(c.threshold, c.threshold));
  }
}

TEST(EngineOptions, SwitchKindAndAutoLockDropTheReservation) {
  EngineHome home;
  auto engine = home.open();
  press(*engine, '^');
  // The reservation has three states: none, or a value of true or false. This line checks the
  // value, while the ASSERT_TRUE further down only checks that there is one.
  ASSERT_EQ(engine->reserved(), true);
  engine->set_switch_kind(SwitchKind::toggle);
  EXPECT_EQ(engine->switch_kind(), SwitchKind::toggle);
  EXPECT_EQ(engine->reserved(), std::nullopt);

  // Back to the single-shot kind and a fresh press, so that auto lock has a reservation of its own
  // to drop.
  engine->set_switch_kind(SwitchKind::singleShot);
  press(*engine, '^');
  ASSERT_TRUE(engine->reserved());
  engine->set_auto_lock(true);
  EXPECT_TRUE(engine->auto_lock());
  EXPECT_EQ(engine->reserved(), std::nullopt);
}

TEST(EngineOptions, DeletedChoiceReservedKeepsTheReservationUntilTurnedOff) {
  EngineHome home;
  auto engine = home.open();
  press(*engine, '^');
  ASSERT_TRUE(engine->reserved());
  engine->set_deleted_choice_reserved(true);
  EXPECT_TRUE(engine->reserved());
  // The switch key made this reservation, before the option was touched, and turning the option
  // off drops it all the same.
  engine->set_deleted_choice_reserved(false);
  EXPECT_EQ(engine->reserved(), std::nullopt);
}

TEST(EngineOptions, CaretTextReachesTheCompositionOnlyBetweenWords) {
  EngineHome home;
  auto engine = home.open();
  auto caret_language = [&engine] {
    return engine->inspect_session(
        [](const session::Session& s) { return s.composition().caret_language(); });
  };
  type(*engine, "gks");
  // "gks" is still being composed, so text around the caret must not change how the open word is
  // judged.
  engine->set_caret_text("안녕하세요 ");
  EXPECT_EQ(caret_language(), std::nullopt);

  engine->cancel();
  engine->set_caret_text("안녕하세요 ");
  // True is the answer for Korean text. The text ends in a space, so the language is taken from
  // the word before it.
  EXPECT_EQ(caret_language(), true);
}

TEST(EngineOptions, KeyFlagsChangeWhatBackspaceAndSemicolonDo) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "gksr");
  engine->set_delete_syllable(true);
  // The keys "gksr" show 한ㄱ. With the flag on, backspace takes the last block and leaves 한; with
  // it off, the next one takes only the final ㄴ and leaves 하.
  EXPECT_EQ(press(*engine, '\b').marked, "한");
  engine->set_delete_syllable(false);
  EXPECT_EQ(press(*engine, '\b').marked, "하");
  engine->cancel();

  // ";" inside a word flips its reading only while the shortcut is on.
  bool korean = type(*engine, "dkssud").korean;
  EXPECT_NE(press(*engine, ';').korean, korean);
  engine->cancel();
  engine->set_semicolon_shortcut(false);
  type(*engine, "dkssud");
  // With the shortcut off the key is an ordinary character and joins the marked text.
  EXPECT_NE(press(*engine, ';').marked.find(';'), std::string::npos);
}

TEST(EngineOptions, SpaceUndoCanBeTurnedOff) {
  EngineHome home;
  auto engine = home.open();
  type(*engine, "dkssud ;");
  EXPECT_TRUE(engine->space_undo_ready());
  // Turning the option off also withdraws an undo that is already on offer.
  engine->set_space_undo(false);
  EXPECT_FALSE(engine->space_undo_ready());
}

TEST(EngineOptions, AutocorrectGroupsDecideWhatIsCorrectedAndListedAsOn) {
  EngineHome home;
  auto engine = home.open();
  const autocorrect::Entry& entry = spelling_word();
  // Despite its name, this is the misspelt form that goes in; entry.right is what should come out.
  const std::string& fix = entry.wrong;
  ASSERT_EQ(engine->autocorrect(fix), entry.right);

  engine->set_autocorrect_groups(false, false, false, false, false);
  EXPECT_EQ(engine->autocorrect(fix), fix);
  // Switched-off entries stay in the listing; only their leading mark changes.
  for (const std::string& line : lines_of(engine->autocorrect_source()))
    ASSERT_TRUE(line.starts_with("꺼짐\t")) << line;

  engine->set_autocorrect_groups(true, true, false, true, true);
  EXPECT_EQ(engine->autocorrect(fix), entry.right);
  std::size_t off = 0;
  for (const std::string& line : lines_of(engine->autocorrect_source())) {
    bool rare = line.find("\t드문 뜻\t") != std::string::npos;
    // Only the third group is off, so a line carries the off mark exactly when it belongs to that
    // group.
    EXPECT_EQ(line.starts_with("꺼짐\t"), rare) << line;
    off += rare;
  }
  // Rows missing from the listing would pass the check on each line; comparing the total with the
  // engine's own count catches them.
  EXPECT_EQ(off, engine->autocorrect_counts().optional);
}

}  // namespace
}  // namespace gareum::engine

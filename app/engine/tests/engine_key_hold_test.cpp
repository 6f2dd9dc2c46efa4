// The engine class's key hold: state queries answered again within one key, never stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "counting_engine.h"
#include "engine/engine.h"
#include "platform/fatal_error_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using gareum::test::TempFolder;

// The six state queries at one moment.
struct HeldState {
  bool composing;
  InputMode mode;
  bool paused;
  bool learningPaused;
  std::optional<bool> reserved;
  std::optional<bool> hybrid;
  bool operator==(const HeldState&) const = default;
};

// Asks each of the six queries once, so one call to it costs six clones when no answer is held.
// The counts in the tests below are multiples of that six.
HeldState heldStateOf(Engine& engine) {
  return HeldState{engine.isComposing(),    engine.mode(),     engine.paused(),
                   engine.learningPaused(), engine.reserved(), engine.hybridKorean()};
}

class EngineKeyHold : public ::testing::Test {
 protected:
  static std::shared_ptr<Engine> open(const TempFolder& home) {
    return std::make_shared<Engine>(home.path().string(), (home / "Gareum" / "words.json").string());
  }

  platform::FakeFatalErrorReport fatal_;
  TempFolder heldHome_{"gareum-held"};
  TempFolder freshHome_{"gareum-fresh"};
};

// Turns a short script into key events: a blank is the space key, '^' is the switch key, and
// another character is a text key whose raw and key texts are the same.
void typeHeldKeys(Engine& engine, std::string_view keys) {
  for (char c : keys) {
    std::string key(1, c);
    if (c == ' ')
      engine.handle(KeyKind::space, " ", " ");
    else if (c == '^')
      engine.handle(KeyKind::switch_, "", "");
    else
      engine.handle(KeyKind::text, key, key);
  }
}

TEST_F(EngineKeyHold, HeldAnswersMatchAFreshEngineAfterEveryChangeAndCostOneCallEach) {
  std::shared_ptr<Engine> made = open(heldHome_);
  // The counting engine takes its own reference, and dropping `made` afterwards leaves it as the
  // only object on this engine. The clone made here goes through `made`, so it is not in the
  // count.
  CountingEngine held(made->cloneHandle());
  made.reset();
  // The second engine gets its own home folder, so the two share no stored words, and it is asked
  // without a hold as the reference for what a current answer is.
  std::shared_ptr<Engine> fresh = open(freshHome_);

  const std::vector<std::pair<std::string, std::function<void(Engine&)>>> steps = {
      {"nothing yet", [](Engine&) {}},
      {"a letter", [](Engine& e) { typeHeldKeys(e, "r"); }},
      {"a word", [](Engine& e) { typeHeldKeys(e, "kqhk"); }},
      {"a space", [](Engine& e) { typeHeldKeys(e, " "); }},
      {"the switch key", [](Engine& e) { typeHeldKeys(e, "^"); }},
      {"a word after the switch", [](Engine& e) { typeHeldKeys(e, "dkssud"); }},
      {"korean mode", [](Engine& e) { e.setMode(InputMode::korean); }},
      {"a letter in korean mode", [](Engine& e) { typeHeldKeys(e, "g"); }},
      {"english mode", [](Engine& e) { e.setMode(InputMode::english); }},
      {"paused", [](Engine& e) { e.setPaused(true); }},
      {"learning paused", [](Engine& e) { e.setLearningPaused(true); }},
      {"resumed", [](Engine& e) { e.setPaused(false); }},
      {"automatic mode", [](Engine& e) { e.setMode(InputMode::auto_); }},
      {"the switch key twice", [](Engine& e) { typeHeldKeys(e, "^^"); }},
      {"learning on again", [](Engine& e) { e.setLearningPaused(false); }},
  };
  // One hold spans all the steps, so an answer kept from before a step has to be dropped when that
  // step changes the engine, or the comparison fails.
  Engine::KeyHold hold(held);
  std::vector<HeldState> seen;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step(held);
    step(*fresh);
    // Taken after the step, because the operations in the step clone the handle too and must not
    // be counted with the queries.
    int before = held.clones;
    HeldState answered = heldStateOf(held);
    EXPECT_EQ(answered, heldStateOf(*fresh));
    EXPECT_EQ(held.clones, before + 6);
    // Asked again with nothing in between: the same answers, no call.
    EXPECT_EQ(heldStateOf(held), answered);
    EXPECT_EQ(held.clones, before + 6);
    // Collects the distinct states by linear search, since HeldState has equality but no order or
    // hash. It guards against steps that leave the answers unchanged, where stale ones would go
    // unnoticed.
    if (std::find(seen.begin(), seen.end(), answered) == seen.end())
      seen.push_back(answered);
  }
  // The steps went through many states the queries tell apart.
  EXPECT_GE(seen.size(), 6u);
}

TEST_F(EngineKeyHold, AChangeFromAnotherThreadIsSeenByTheNextQuery) {
  std::shared_ptr<Engine> engine = open(heldHome_);
  Engine::KeyHold hold(*engine);
  EXPECT_FALSE(engine->paused());
  EXPECT_FALSE(engine->learningPaused());
  std::thread other([&] {
    engine->setPaused(true);
    engine->setLearningPaused(true);
  });
  // Joining first puts both changes before the queries below; the values read earlier under the
  // same hold must not be repeated.
  other.join();
  EXPECT_TRUE(engine->paused());
  EXPECT_TRUE(engine->learningPaused());
}

TEST_F(EngineKeyHold, WithoutAHoldOrAfterItEveryQueryCalls) {
  std::shared_ptr<Engine> made = open(heldHome_);
  CountingEngine engine(made->cloneHandle());
  made.reset();
  heldStateOf(engine);
  heldStateOf(engine);
  // Two rounds of six queries without a hold make 12.
  EXPECT_EQ(engine.clones, 12);
  {
    Engine::KeyHold outer(engine);
    Engine::KeyHold inner(engine);  // holds nest
    heldStateOf(engine);
  }
  heldStateOf(engine);
  // The round inside the nested holds adds 6 and the round after both have ended adds 6 more: 12 +
  // 6 + 6 = 24.
  EXPECT_EQ(engine.clones, 24);
  // Another thread's queries never take this thread's answers.
  Engine::KeyHold hold(engine);
  heldStateOf(engine);
  std::thread other([&] { heldStateOf(engine); });
  other.join();
  // Six calls on this thread and six on the other, although this thread already held the answers:
  // 24 + 6 + 6 = 36. The join comes first because the count is a plain int.
  EXPECT_EQ(engine.clones, 36);
}

}  // namespace
}  // namespace gareum::app

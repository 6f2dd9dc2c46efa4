// The engine called from several threads at once: typing beside saving, focus changes and option changes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine_driver.h"

namespace gareum::engine {
namespace {

using test::EngineHome;
using test::press;
using test::type;

TEST(EngineConcurrency, TypingContinuesWhileOtherThreadsSaveFocusAndConfigure) {
  EngineHome home;
  auto engine = home.open();
  engine->set_active_app("com.example.chat");
  // The typist clears this after its last word, and it is the only thing that ends the other two
  // loops. How often they run depends on scheduling, so no call counts are asserted for them.
  std::atomic<bool> typing{true};
  std::atomic<int> failures{0};
  std::atomic<int> learned{0};

  std::thread typist([&] {
    const char* words[] = {"dkssud", "gksrmf", "hello", "rkskek", "world"};
    for (int round = 0; round < 60; ++round) {
      for (const char* word : words) {
        for (const KeyResult& result : test::type_all(*engine, word))
          failures += result.failed;
        // Every other word is flipped before its Space: a choice learned and counted for the app.
        if (round % 2 == 0)
          press(*engine, '^');
        KeyResult space = press(*engine, ' ');
        failures += space.failed;
        learned += space.learned;
      }
    }
    typing = false;
  });

  std::thread saver([&] {
    while (typing) {
      EXPECT_EQ(engine->save(), "");
      engine->learned_words();
      std::this_thread::yield();
    }
  });

  std::thread settings([&] {
    const char* apps[] = {"com.example.chat", "com.example.notes", ""};
    const char* presets[] = {"balanced", "aggressive", "conservative"};
    for (int i = 0; typing; ++i) {
      // The steps of 3, 4 and 2 drift against each other, which mixes the settings. The empty name
      // means no active application. Which corrections get counted therefore varies from run to
      // run.
      engine->set_active_app(apps[i % 3]);
      engine->set_sensitivity(presets[i % 3]);
      engine->set_adaptive_enabled(i % 4 != 0);
      engine->set_autocorrect_groups(true, i % 2 == 0, false, true, true);
      engine->set_lookback(i % 2 == 0);
      engine->set_strict(false);
      engine->set_caret_text("");
      engine->autocorrect("곰곰히 생각");
      engine->adaptive_bias();
      engine->adaptive_app_count();
      engine->reserved();
      std::this_thread::yield();
    }
  });

  // All threads are joined before the totals and the engine's final state are compared.
  typist.join();
  saver.join();
  settings.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(learned.load(), 0);
  // This save comes after all typing, so the file holds everything learned. The reopened engine is
  // compared with the live one, because fixed numbers would depend on timing.
  EXPECT_EQ(engine->save(), "");
  auto reopened = home.open();
  EXPECT_EQ(reopened->learned_words(), engine->learned_words());
  EXPECT_EQ(reopened->adaptive_app_count(), engine->adaptive_app_count());
}

}  // namespace
}  // namespace gareum::engine

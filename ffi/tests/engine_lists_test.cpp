// Exception lists, the user dictionary and text-replacement shortcuts through the engine.
#include <gtest/gtest.h>

#include "engine_driver.h"

namespace gareum::engine {
namespace {

using test::committed;
using test::EngineHome;
using Words = std::vector<std::string>;

// Gives each test its own home and engine. The home is declared first because the engine's
// initializer opens it, and members are destroyed in reverse, so the fixture lets go of the engine
// before the folder.
class EngineLists : public ::testing::Test {
 protected:
  EngineHome home_;
  std::shared_ptr<Engine> engine_ = home_.open();
};

TEST_F(EngineLists, ParsedListsRoundTripAndDecideTyping) {
  // Comment lines and blank lines are dropped and the blanks around an entry are trimmed; the next
  // list shows that a carriage return is dropped too.
  Words keep = engine_->parse_list("# words kept as typed\ngksrmf\n\n  iPhone  \n# 안녕\n");
  Words convert = engine_->parse_list("hello\r\n");
  EXPECT_EQ(keep, (Words{"gksrmf", "iPhone"}));
  EXPECT_EQ(convert, (Words{"hello"}));

  EXPECT_EQ(committed(*engine_, "gksrmf hello "), "한글 hello ");
  engine_->set_exceptions(keep, convert);
  EXPECT_EQ(engine_->keep_list(), keep);
  EXPECT_EQ(engine_->convert_list(), convert);
  // The keep list leaves gksrmf as typed, and the convert list turns hello into what its keys give
  // on the Korean layout.
  EXPECT_EQ(committed(*engine_, "gksrmf hello "), "gksrmf ㅗ디ㅣㅐ ");

  // Both lists are replaced at once; a Hangul entry keeps the keys that type it.
  engine_->set_exceptions({"안녕"}, {});
  EXPECT_EQ(engine_->keep_list(), (Words{"안녕"}));
  EXPECT_EQ(engine_->convert_list(), Words{});
  EXPECT_EQ(committed(*engine_, "gksrmf hello dkssud "), "한글 hello dkssud ");
}

TEST_F(EngineLists, ReplacementShortcutsReadAsRegisteredUntilCleared) {
  struct Case {
    const char* shortcut;
    const char* plain;
    const char* registered;
  };
  // Each stream starts with a Korean word, so the word before never leans the reading to English.
  const char* keys = "gksrmf rt ok ";
  // The keys rt type ㄱㅅ, so registering "rt" keeps the Latin letters. The keys ok type ㅐㅏ, so
  // registering that in Hangul turns the otherwise English ok into it.
  const Case cases[] = {
      {"rt", "한글 ㄱㅅ ok ", "한글 rt ok "},
      {"ㅐㅏ", "한글 ㄱㅅ ok ", "한글 ㄱㅅ ㅐㅏ "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(committed(*engine_, keys), c.plain) << c.shortcut;
    engine_->set_replacement_shortcuts({c.shortcut});
    EXPECT_EQ(committed(*engine_, keys), c.registered) << c.shortcut;
    // Clearing lets the next case start from the plain reading again.
    engine_->set_replacement_shortcuts({});
    EXPECT_EQ(committed(*engine_, keys), c.plain) << c.shortcut;
  }
}

TEST_F(EngineLists, UserDictionaryInstallsFixesAndHandsBackItsLists) {
  const std::string& builtin = test::spelling_word().wrong;
  const std::string body =
      "keep\tiPhone\n"
      "convert\tqwer\n"
      "가나다라 → 마바사\n"
      "nofix\t" +
      builtin +
      "\n"
      "this line means nothing\n";
  // Shows the state before loading: one text has no fix yet and the other has, so the reversed
  // results below come from the dictionary.
  ASSERT_EQ(engine_->autocorrect("가나다라"), "가나다라");
  ASSERT_NE(engine_->autocorrect(builtin), builtin);

  // One fix, one nofix and one line without meaning give the three ones.
  EXPECT_EQ(engine_->load_user_dictionary(engine_->extract_dictionary_text(body)),
            (DictionaryInfo{{"iPhone"}, {"qwer"}, 1, 1, 1}));
  EXPECT_EQ(engine_->autocorrect("가나다라"), "마바사");
  EXPECT_EQ(engine_->autocorrect(builtin), builtin);
  EXPECT_EQ(engine_->autocorrect_counts().user, 1u);
  EXPECT_NE(engine_->autocorrect_source().find("개인·구독"), std::string::npos);
  // The dictionary's lists are the front end's to merge; loading installs none of them.
  EXPECT_EQ(engine_->keep_list(), Words{});
  EXPECT_EQ(engine_->convert_list(), Words{});

  // Loading replaces what was there, so an empty text removes the added fix and brings the
  // built-in one back.
  EXPECT_EQ(engine_->load_user_dictionary(""), DictionaryInfo{});
  EXPECT_EQ(engine_->autocorrect("가나다라"), "가나다라");
  EXPECT_NE(engine_->autocorrect(builtin), builtin);
  EXPECT_EQ(engine_->autocorrect_source().find("개인·구독"), std::string::npos);
}

TEST_F(EngineLists, DictionaryTextComesOutOfADownloadedPage) {
  // The tags must go and &gt; must become > for the second paragraph to read as a fix. The zeros
  // expected below show that no markup is left over as a meaningless line.
  const std::string page =
      "<!DOCTYPE html><html><body><p>keep\tiPhone</p><p>가나다라 =&gt; 마바사</p></body></html>";
  DictionaryInfo info = engine_->load_user_dictionary(engine_->extract_dictionary_text(page));
  EXPECT_EQ(info, (DictionaryInfo{{"iPhone"}, {}, 1, 0, 0}));
  EXPECT_EQ(engine_->autocorrect("가나다라"), "마바사");
}

}  // namespace
}  // namespace gareum::engine

// The text-replacement cache: the settings and the system switch, the one-second cache, rebuilding only
// on a changed list, the status line and the settings pane.
#include "shell/text_replacement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/defaults_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/spell_replacements_fake.h"
#include "platform/workspace_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

// A table that matches a shortcut at the very end of the text.
class EndTable final : public ReplacementLookup {
 public:
  explicit EndTable(TextReplacement::Source source) : source_(std::move(source)) {
    for (const auto& entry : source_)
      keys_.push_back(entry.first);
  }
  std::vector<ReplacementMatch> matches(const std::u16string& text) const override {
    std::vector<ReplacementMatch> found;
    for (const auto& [shortcut, with] : source_) {
      std::u16string key(shortcut.begin(), shortcut.end());  // ASCII shortcuts in these tests
      if (text.size() >= key.size() && text.compare(text.size() - key.size(), key.size(), key) == 0)
        found.push_back(
            {{static_cast<std::int64_t>(text.size() - key.size()), static_cast<std::int64_t>(key.size())},
             std::u16string(with.begin(), with.end())});
    }
    return found;
  }
  const std::vector<std::string>& shortcuts() const override { return keys_; }

 private:
  TextReplacement::Source source_;
  std::vector<std::string> keys_;
};

class Replacements : public ::testing::Test {
 protected:
  Replacements() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {
    spell_.setList({{"omw", "on my way"}});
  }
  ~Replacements() override { Settings::replaceDefaults(replaced_); }

  platform::FakeMainQueue queue_;
  std::shared_ptr<platform::Defaults> replaced_;
  platform::FakeSpellReplacements spell_;
  platform::FakeWorkspace workspace_;
  int builds_ = 0;
  TextReplacement replacements_{[this](const TextReplacement::Source& source) {
    ++builds_;
    return std::make_shared<EndTable>(source);
  }};
};

TEST_F(Replacements, SettingAndSystemSwitchGateTheAnswers) {
  EXPECT_EQ(replacements_.matches(u"I am omw").size(), 1u);
  EXPECT_EQ(replacements_.shortcuts(), std::vector<std::string>{"omw"});
  EXPECT_TRUE(replacements_.matches(u"").empty());

  Settings::setTextReplacement(false);
  EXPECT_TRUE(replacements_.matches(u"omw").empty());
  EXPECT_TRUE(replacements_.shortcuts().empty());
  EXPECT_EQ(TextReplacement::status(), "시스템 목록 1개");

  Settings::setTextReplacement(true);
  spell_.setEnabled(false);
  EXPECT_TRUE(replacements_.matches(u"omw").empty());
  EXPECT_TRUE(replacements_.shortcuts().empty());
  EXPECT_EQ(TextReplacement::status(), "시스템 설정에서 텍스트 대치가 꺼져 있어 바꾸지 않습니다");
}

TEST_F(Replacements, ListIsReadAtMostOnceASecondAndRebuiltOnlyWhenChanged) {
  const int before = spell_.reads();
  EXPECT_TRUE(replacements_.matches(u"").empty());
  EXPECT_EQ(spell_.reads(), before);  // an empty text reads nothing

  auto first = replacements_.table();
  EXPECT_EQ(builds_, 1);
  spell_.setList({{"omw", "on my way"}, {"brb", "be right back"}});
  queue_.advance(0.5);
  EXPECT_EQ(replacements_.table(), first);
  EXPECT_TRUE(replacements_.matches(u"brb").empty());

  queue_.advance(0.5);  // 1.0 s after the read
  EXPECT_EQ(replacements_.matches(u"brb").size(), 1u);
  EXPECT_EQ(builds_, 2);

  // The same list read again keeps the table; the read time is renewed.
  auto second = replacements_.table();
  const int reads = spell_.reads();
  queue_.advance(1.5);
  EXPECT_EQ(replacements_.table(), second);
  EXPECT_EQ(spell_.reads(), reads + 1);
  queue_.advance(0.9);
  replacements_.table();
  EXPECT_EQ(spell_.reads(), reads + 1);
  EXPECT_EQ(builds_, 2);
}

// The core compares the shortcut list it last gave the engine by object: one object while the table
// stands, a new one for a changed list, none while the setting is off.
TEST_F(Replacements, TheSharedShortcutsStayOneObjectUntilTheListChanges) {
  std::shared_ptr<const std::vector<std::string>> first = replacements_.sharedShortcuts();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, std::vector<std::string>{"omw"});
  queue_.advance(1.5);
  EXPECT_EQ(replacements_.sharedShortcuts(), first);  // read again, the same list

  spell_.setList({{"omw", "on my way"}, {"brb", "be right back"}});
  queue_.advance(1.5);
  std::shared_ptr<const std::vector<std::string>> second = replacements_.sharedShortcuts();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->size(), 2u);

  Settings::setTextReplacement(false);
  EXPECT_EQ(replacements_.sharedShortcuts(), nullptr);
}

TEST_F(Replacements, OpensTheKeyboardPane) {
  TextReplacement::openSystemSettings();
  EXPECT_EQ(workspace_.openRequests(),
            std::vector<std::string>{"x-apple.systempreferences:com.apple.Keyboard-Settings.extension"});
}

// The key-handling core's table behind the cache: UTF-16 ranges of the text, shortcuts as UTF-8.
TEST_F(Replacements, TheCoreTableAnswersThroughTheCache) {
  spell_.setList({{"omw", "on my way"}, {"ㄱㅅ", "감사합니다"}, {"", "dropped"}});
  TextReplacement system(TextReplacement::buildTable);
  std::vector<ReplacementMatch> found = system.matches(u"한글 ㄱㅅ");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].range, (platform::Range{3, 2}));
  EXPECT_EQ(found[0].with, u"감사합니다");
  EXPECT_TRUE(system.matches(u"nomw").empty());
  std::vector<std::string> shortcuts = system.shortcuts();
  std::sort(shortcuts.begin(), shortcuts.end());
  EXPECT_EQ(shortcuts, (std::vector<std::string>{"omw", "ㄱㅅ"}));
}

}  // namespace
}  // namespace gareum::app

// The replacement table made ahead of the first word: the first use takes the table that was prepared
// for the same list instead of building its own, and builds anew when the list changed in between.
#include <gtest/gtest.h>

#include "platform/defaults_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/spell_replacements_fake.h"
#include "settings/settings.h"
#include "shell/text_replacement.h"

namespace gareum::app {
namespace {

class Prepared : public ::testing::Test {
 protected:
  Prepared() : replaced_(Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>())) {
    spell_.setList({{"omw", "on my way"}});
  }
  ~Prepared() override { Settings::replaceDefaults(replaced_); }

  platform::FakeMainQueue queue_;
  std::shared_ptr<platform::Defaults> replaced_;
  platform::FakeSpellReplacements spell_;
  int builds_ = 0;
  TextReplacement replacements_{[this](const TextReplacement::Source& source) {
    ++builds_;
    return TextReplacement::buildTable(source);
  }};
};

TEST_F(Prepared, TheFirstUseTakesThePreparedTable) {
  replacements_.preparation()();
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(replacements_.matchesAtEnd(u"see omw").size(), 1u);
  EXPECT_EQ(replacements_.shortcuts(), std::vector<std::string>{"omw"});
  EXPECT_EQ(builds_, 1);  // nothing built on the typing path
}

TEST_F(Prepared, AListChangedSinceIsBuiltAnew) {
  replacements_.preparation()();
  spell_.setList({{"brb", "be right back"}});
  EXPECT_TRUE(replacements_.matchesAtEnd(u"omw").empty());
  EXPECT_EQ(replacements_.matchesAtEnd(u"brb").size(), 1u);
  EXPECT_EQ(builds_, 2);
}

}  // namespace
}  // namespace gareum::app

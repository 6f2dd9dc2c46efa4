// The system's text replacements on this machine: the global preferences file under HOME.
#include "platform/spell_replacements.h"

#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

TEST(SpellReplacements, ReadsTheListAndTheSwitchFromTheGlobalDomain) {
  gareum::test::TempFolder home("gareum-replacements");
  FakeProcessInfo process;
  process.home_ = home.path().string();
  SpellReplacements& replacements = spellReplacements();
  EXPECT_TRUE(replacements.userReplacements().empty());
  EXPECT_TRUE(replacements.automaticTextReplacementEnabled());  // on unless switched off

  std::shared_ptr<Defaults> global = standardDefaults(globalDomain);
  global->set(replacementItemsKey,
              PropertyArray{PropertyDictionary{{"replace", "omw"}, {"with", "on my way"}, {"on", 1}},
                            PropertyDictionary{{"replace", "brb"}},  // no phrase: left out
                            PropertyValue("not an item")});
  global->set(automaticReplacementKey, false);
  EXPECT_EQ(replacements.userReplacements(), (std::map<std::string, std::string>{{"omw", "on my way"}}));
  EXPECT_FALSE(replacements.automaticTextReplacementEnabled());
}

}  // namespace
}  // namespace gareum::platform

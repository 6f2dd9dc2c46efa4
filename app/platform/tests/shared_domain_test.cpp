// Another application's domain read on typing paths: while its file holds the same bytes, every read
// gives the very same parsed object (no copy, no parse), and a changed file is seen at the next read.
#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/process_info_fake.h"
#include "platform/spell_replacements.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

TEST(SharedDomain, AnUnchangedFileGivesTheSameObjectAndAChangedOneANewOne) {
  gareum::test::TempFolder home("gareum-shared-domain");
  FakeProcessInfo process;
  process.home_ = home.path().string();
  EXPECT_EQ(sharedPersistentDomain(globalDomain), nullptr);  // no file yet

  std::shared_ptr<Defaults> global = standardDefaults(globalDomain);
  global->set(replacementItemsKey,
              PropertyArray{PropertyDictionary{{"replace", "omw"}, {"with", "on my way"}}});
  std::shared_ptr<const PropertyDictionary> first = sharedPersistentDomain(globalDomain);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sharedPersistentDomain(globalDomain), first);
  std::shared_ptr<const SpellReplacements::List> list = spellReplacements().sharedReplacements();
  EXPECT_EQ(*list, (SpellReplacements::List{{"omw", "on my way"}}));
  EXPECT_EQ(spellReplacements().sharedReplacements(), list);

  global->set(automaticReplacementKey, false);
  std::shared_ptr<const PropertyDictionary> second = sharedPersistentDomain(globalDomain);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->count(automaticReplacementKey), 1u);
  EXPECT_FALSE(spellReplacements().automaticTextReplacementEnabled());
  EXPECT_EQ(*spellReplacements().sharedReplacements(), *list);
}

}  // namespace
}  // namespace gareum::platform

// Another application's domain read on typing paths: while its file holds the same bytes, every read
// gives the very same parsed object (no copy, no parse), and a changed file is seen at the next read.
#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/process_info_fake.h"
#include "platform/property_list_file.h"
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

// Files changed by other programs, in place or replaced, within the same moment: each read sees the file
// as the last write left it.
TEST(SharedDomain, EveryWriteOfAnotherProgramIsSeenByTheNextRead) {
  gareum::test::TempFolder home("gareum-shared-domain");
  FakeProcessInfo process;
  process.home_ = home.path().string();
  const std::filesystem::path folder = home.path() / "Library/Preferences";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "com.example.other.plist";
  auto stored = [](const char* value) {
    return *serializePropertyList(PropertyDictionary{{"key", value}}, PropertyListFormat::binary);
  };
  auto shown = [] {
    std::shared_ptr<const PropertyDictionary> domain = sharedPersistentDomain("com.example.other");
    if (!domain)
      return std::string("none");
    auto found = domain->find("key");
    const std::string* text = found == domain->end() ? nullptr : found->second.get<std::string>();
    return text ? *text : std::string("no key");
  };
  EXPECT_EQ(shown(), "none");
  gareum::test::write_file(file, stored("one"));
  EXPECT_EQ(shown(), "one");
  EXPECT_EQ(shown(), "one");
  gareum::test::write_file(file, stored("two"));  // in place, the same size
  EXPECT_EQ(shown(), "two");
  const std::filesystem::path beside = folder / "replacement";
  gareum::test::write_file(beside, stored("three"));
  std::filesystem::rename(beside, file);
  EXPECT_EQ(shown(), "three");
  gareum::test::write_file(file, "not a property list");
  EXPECT_EQ(shown(), "none");
  gareum::test::write_file(file, stored("four"));
  EXPECT_EQ(shown(), "four");
  std::filesystem::remove(file);
  EXPECT_EQ(shown(), "none");
  gareum::test::write_file(file, stored("five"));
  EXPECT_EQ(shown(), "five");
  // The folder itself replaced.
  std::filesystem::rename(folder, home.path() / "Library/Old");
  std::filesystem::create_directories(folder);
  gareum::test::write_file(file, stored("six"));
  EXPECT_EQ(shown(), "six");
}

}  // namespace
}  // namespace gareum::platform

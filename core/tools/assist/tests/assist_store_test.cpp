// The phrase store's saves: killed at any moment, the file is the old or the new one whole.
#include "store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crash.h"
#include "test_support.h"
#include "text.h"

namespace gareum_assist {
namespace {

namespace fs = std::filesystem;

std::string phrase(int n) {
  return "phrase " + std::to_string(n);
}

TEST(AssistStore, SavesKilledAtAnyMomentLoseNoAcknowledgedPhrase) {
  gareum::test::TempFolder folder;
  const std::string path = (folder / "personal-expressions.json").string();

  auto save = [&](int first, const gareum::test::Acknowledge& acknowledge) {
    std::optional<Store> store = Store::open(path, Store::Mode::writer);
    if (!store)
      ::_exit(1);
    for (int n = first; n < first + 100; ++n) {
      State next = store->state();
      Entry entry{phrase_id(phrase(n)), phrase(n), 0, 0};
      // The killed writer before may have saved this one without acknowledging it.
      if (std::find(next.library.entries.begin(), next.library.entries.end(), entry) ==
          next.library.entries.end())
        next.library.entries.push_back(entry);
      if (!store->save(next))
        ::_exit(2);
      acknowledge(n);
    }
  };
  auto check = [&](const std::vector<int>& acknowledged) {
    if (acknowledged.empty())
      return;
    std::optional<Library> library = read_library(gareum::test::read_file(path));
    ASSERT_TRUE(library);
    std::set<std::string> saved;
    for (const Entry& entry : library->entries)
      saved.insert(entry.text);
    for (int n : acknowledged)
      ASSERT_TRUE(saved.contains(phrase(n))) << n;
  };
  gareum::test::kill_while_saving(40, std::chrono::milliseconds(20), save, check);

  // The next writer takes away what a killed save left behind.
  ASSERT_TRUE(Store::open(path, Store::Mode::writer));
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

}  // namespace
}  // namespace gareum_assist

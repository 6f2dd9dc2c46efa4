// Saves after this process's own: a file holding exactly what this process last wrote is taken as its
// own, and any other change, even one that keeps the file's size, place and modification time, is
// merged as another process's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store.h"
#include "test_support.h"

namespace gareum::store {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> raws(const std::filesystem::path& path) {
  std::vector<std::string> out;
  auto result = read(path);
  if (auto* words = std::get_if<std::vector<prefs::LearnedWord>>(&result))
    for (const prefs::LearnedWord& entry : *words)
      out.push_back(entry.raw);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StoreLastWriter, AnInPlaceChangeOfTheSameSizeAndTimeIsStillMerged) {
  test::TempFolder folder("gareum-store-last-writer");
  const std::filesystem::path path = folder / "words.json";
  prefs::WordPreferences preferences;
  Store store = Store::open(path, preferences);
  ASSERT_TRUE(preferences.remember_global("aaa", "aaa", true));
  ASSERT_EQ(store.flush(preferences).status, Saved::Status::written);
  ASSERT_TRUE(preferences.remember_global("ccc", "ccc", false));
  ASSERT_EQ(store.flush(preferences).status, Saved::Status::written);  // after its own save: no merge
  EXPECT_EQ(raws(path), (std::vector<std::string>{"aaa", "ccc"}));

  // Another process turns aaa into zzz in place, and the file keeps its size and modification time.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string text = contents(path);
  std::size_t at = text.find("\"aaa\"");
  ASSERT_NE(at, std::string::npos);
  while (at != std::string::npos) {
    text.replace(at, 5, "\"zzz\"");
    at = text.find("\"aaa\"");
  }
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);

  ASSERT_TRUE(preferences.remember_global("bbb", "bbb", true));
  ASSERT_EQ(store.flush(preferences).status, Saved::Status::written);
  EXPECT_EQ(raws(path), (std::vector<std::string>{"bbb", "ccc", "zzz"}));
  std::vector<std::string> live;
  for (const prefs::LearnedWord& entry : preferences.export_().words)
    live.push_back(entry.raw);
  std::sort(live.begin(), live.end());
  EXPECT_EQ(live, (std::vector<std::string>{"bbb", "ccc", "zzz"}));
}

}  // namespace
}  // namespace gareum::store

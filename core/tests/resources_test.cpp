// Unpacking embedded tables, splitting lines and the once-per-process build.
#include "resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "fault.h"
#include "test_support.h"

namespace gareum::resources {
namespace {

using gareum::test::gzip;

TEST(Resources, GunzipRoundTrip) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "가나다 line " + std::to_string(i) + "\n";  // past one buffer
  EXPECT_EQ(gunzip(gzip(text)), text);
  EXPECT_EQ(gunzip(gzip("")), "");
}

TEST(Resources, GunzipFaults) {
  std::string good = gzip("hello world");
  const std::string bad[] = {"", "plain text", good.substr(0, good.size() / 2), gzip("bad \xFF byte")};
  for (const auto& bytes : bad) {
    try {
      gunzip(bytes);
      ADD_FAILURE() << "no fault for " << bytes.size() << " bytes";
    } catch (const EngineFault& fault) {
      EXPECT_EQ(std::string(fault.what()).rfind("embedded resource is valid gzip UTF-8", 0), 0u) << fault.what();
    }
  }
}

TEST(Resources, ReadLines) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(read_lines("a\r\nb\rc\n"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(read_lines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(read_lines(""), Lines{});
  EXPECT_EQ(read_lines("solo"), Lines{"solo"});
  EXPECT_EQ(read_lines("\n"), Lines{""});
  EXPECT_EQ(read_lines("# c\r\n\r\n"), (Lines{"# c", ""}));
}

TEST(Resources, LazyBuildsOnceAcrossThreads) {
  static Lazy<int> table;
  std::atomic<int> builds{0};
  auto build = [&] {
    ++builds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::make_shared<const int>(7);
  };
  const int* seen[2];
  std::thread a([&] { seen[0] = table.get(build).get(); });
  std::thread b([&] { seen[1] = table.get(build).get(); });
  a.join();
  b.join();
  EXPECT_EQ(builds.load(), 1);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(*table.get(build), 7);
}

TEST(Resources, LazyRetriesAfterFailedBuild) {
  static Lazy<int> table;
  int attempts = 0;
  auto build = [&]() -> std::shared_ptr<const int> {
    if (++attempts == 1) throw EngineFault("corrupt");
    return std::make_shared<const int>(attempts);
  };
  EXPECT_THROW(table.get(build), EngineFault);
  EXPECT_EQ(*table.get(build), 2);
  EXPECT_EQ(*table.get(build), 2);
}

}  // namespace
}  // namespace gareum::resources

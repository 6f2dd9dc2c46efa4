// Cloud folders offered for sync, device ids and the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "sync.h"

namespace gareum::sync {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Gives each test an empty temporary home and a map that plays the part of the environment. The
// lookup handed to candidate_folders reads this map, so the machine's own OneDrive variables
// cannot change a result.
class SyncFolders : public ::testing::Test {
 protected:
  std::vector<Candidate> candidates() const {
    return candidate_folders(home_.path(), [this](std::string_view name) -> std::optional<fs::path> {
      auto found = variables_.find(std::string(name));
      if (found == variables_.end())
        return std::nullopt;
      return found->second;
    });
  }
  // Makes the folder with its parents and returns the full path, so one call both sets up the home
  // and names the path to expect.
  fs::path folder(std::string_view relative) const {
    fs::path path = home_ / relative;
    fs::create_directories(path);
    return path;
  }

  TempFolder home_;
  std::map<std::string, fs::path> variables_;
};

// A CloudStorage entry of a service that is not offered counts for as little as an ordinary
// folder.
TEST_F(SyncFolders, NothingWhenNoCloudFolderExists) {
  folder("Library/CloudStorage/Box-Box");
  folder("Documents");
  EXPECT_TRUE(candidates().empty());
}

TEST_F(SyncFolders, OffersEachServiceInOrder) {
  fs::path icloud = folder("Library/Mobile Documents/com~apple~CloudDocs");
  fs::path commercial = folder("Work OneDrive");
  fs::path onedrive = folder("Library/CloudStorage/OneDrive-Personal");
  fs::path google = folder("Library/CloudStorage/GoogleDrive-me@example.com/My Drive");
  folder("Library/CloudStorage/GoogleDrive-other@example.com");  // no "My Drive" inside
  fs::path dropbox = folder("Library/CloudStorage/Dropbox");
  folder("Library/CloudStorage/Dropbox-Team");
  folder("Dropbox-Team");
  fs::path home_icloud = folder("iCloudDrive");
  fs::path my_drive = folder("My Drive");
  fs::path google_home = folder("Google Drive");
  test::write_file(home_ / "Dropbox", "a file, not a folder");
  variables_["OneDriveCommercial"] = commercial;
  variables_["OneDrive"] = commercial.string() + "/";  // the same folder
  variables_["OneDriveConsumer"] = onedrive;           // also found under CloudStorage

  // The order does not follow creation: "My Drive" was made before "Google Drive" but comes after
  // it. The second OneDrive variable and the CloudStorage copy add no entries, so a trailing slash
  // or a second way of finding a folder must not duplicate it. Both "Dropbox-Team" folders and the
  // plain file "Dropbox" stay out.
  EXPECT_EQ(candidates(), (std::vector<Candidate>{
                              {"iCloud Drive", icloud},
                              {"OneDrive", commercial},
                              {"OneDrive", onedrive},
                              {"Dropbox", dropbox},
                              {"Google Drive", google},
                              {"Google Drive", google_home},
                              {"Google Drive", my_drive},
                              {"iCloud Drive", home_icloud},
                          }));
}

// Duplicates are judged by path, not by where a link leads, so the link stays beside its target.
// The broken link leads to no folder and is dropped.
TEST_F(SyncFolders, ALinkAndItsTargetAreTwoCandidates) {
  fs::path dropbox = folder("Library/CloudStorage/Dropbox");
  fs::create_directory_symlink(dropbox, home_ / "Dropbox");
  fs::create_directory_symlink(home_ / "missing", home_ / "OneDrive");  // broken
  EXPECT_EQ(candidates(), (std::vector<Candidate>{{"Dropbox", dropbox}, {"Dropbox", home_ / "Dropbox"}}));
}

TEST(SyncDevice, IdsAreFreshHexDigits) {
  std::set<std::string> seen;
  // "seed" comes twice on purpose: the same seed must still give two different ids. The short
  // sleep puts time between the calls.
  for (std::string_view seed : {"", "seed", "seed"}) {
    std::string id = new_device_id(seed);
    EXPECT_TRUE(valid_device_id(id)) << id;
    seen.insert(id);
    std::this_thread::sleep_for(std::chrono::microseconds(10));
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(SyncDevice, ValidIds) {
  EXPECT_TRUE(valid_device_id("0123456789abcdef"));
  // Wrong lengths of 0, 15 and 17, an upper case digit and a letter past "f". The last one has 16
  // characters, so a length check alone would let a path through into a file name.
  for (std::string_view id : {"", "0123456789abcde", "0123456789abcdef0", "0123456789ABCDEF",
                              "0123456789abcdeg", "../0123456789abc"})
    EXPECT_FALSE(valid_device_id(id)) << id;
}

TEST(SyncDevice, ClockReadsSeconds) {
  auto expected =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The two clock readings happen one after the other and are cut to whole seconds, so they may
  // differ slightly.
  EXPECT_NEAR(static_cast<double>(now()), static_cast<double>(expected), 2.0);
}

}  // namespace
}  // namespace gareum::sync

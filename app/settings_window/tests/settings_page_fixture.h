// Stand-ins for the pages' neighbours that log into the model fixture's call log, and a test that hosts
// one page or section over them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/beep_fake.h"
#include "settings_model_fixture.h"
#include "settings_window/settings_page_neighbours.h"
#include "settings_window/settings_sections.h"
#include "settings_window/settings_view.h"

namespace gareum::app::test {

// Hosts a settings page or section in a test without the real system around it. One fake plays all
// the page's neighbours: questions are answered from public fields that a test fills beforehand,
// and actions only append a line to the call log. That log is the model fixture's own, so calls
// from the page and from the model appear in one order. The test class puts the page over the
// model and the fake, replaces the hosted page on demand, and offers lookups and clicks on its
// nodes. After a change, settle() has to run before the redrawn nodes are examined.
class FakePages : public AppWorkspace, public TextReplacements, public DictionaryPlaces, public AppServices {
 public:
  explicit FakePages(Calls& log) : log_(log) {}

  // Workspace.
  std::vector<RunningApp> running;
  std::map<std::string, std::string> installed;  // bundle → display name
  // Text replacements.
  std::string replacementStatus = "시스템 목록 2개";
  // Independent of the number inside the status text, so a test that changes one has to change the
  // other.
  std::size_t replacementCount = 2;
  std::map<std::string, std::vector<Match>> replacementMatches;  // by the text asked about
  // Dictionary places.
  std::map<std::string, DictionaryStorage::Use, std::less<>> usageRecords;
  // App services.
  std::string report = "Diagnostics since 2023-11-14\nkeys 12";
  bool releases = false;
  About identity{"가름 · Gareum",
                 "판 1.2 (빌드 7)",
                 "한과 A를 잇는 입력기",
                 "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다",
                 "입력한 글자는 이 Mac 밖으로 나가지 않습니다.",
                 "MIT 라이선스 · Copyright © 2025 Olgae",
                 "Gareum 1.2 (7) · macOS 14.5.0 · x86_64",
                 "https://github.com/gareum/gareum",
                 "github.com/gareum/gareum",
                 "https://github.com/gareum/gareum/releases",
                 "https://github.com/gareum/gareum/issues",
                 std::nullopt};

  // The same object fills all four roles, so it has to outlive the result.
  PageNeighbours neighbours() { return {*this, *this, *this, *this}; }

  // AppWorkspace
  std::vector<RunningApp> runningApplications() override { return running; }
  // A running application with a name wins, then the installed name, and last the bundle
  // identifier itself, so the result is empty only for an empty name or identifier.
  std::string appName(std::string_view bundle) override {
    for (const RunningApp& app : running)
      if (app.bundle == bundle && app.name)
        return *app.name;
    return installedName(bundle).value_or(std::string(bundle));
  }
  std::optional<std::string> installedName(std::string_view bundle) override {
    auto found = installed.find(std::string(bundle));
    return found != installed.end() ? std::optional(found->second) : std::nullopt;
  }
  void openURL(std::string_view url) override { log("workspace.openURL " + std::string(url)); }
  // One entry for all files, each path after a space, as in "workspace.reveal /support/keep.txt".
  void reveal(const std::vector<std::filesystem::path>& files) override {
    std::string line = "workspace.reveal";
    for (const auto& file : files)
      line += " " + file.string();
    log(line);
  }
  void activate() override { log("workspace.activate"); }

  // TextReplacements
  std::string status() override { return replacementStatus; }
  std::size_t count() override { return replacementCount; }
  std::vector<Match> matches(std::string_view text) override {
    auto found = replacementMatches.find(std::string(text));
    return found != replacementMatches.end() ? found->second : std::vector<Match>{};
  }
  void openSystemSettings() override { log("replacements.openSystemSettings"); }

  // DictionaryPlaces
  std::optional<DictionaryStorage::Use> usage(std::string_view id) override {
    // This map's comparator accepts a string view directly, so no temporary string is needed as in
    // the other lookups.
    auto found = usageRecords.find(id);
    return found != usageRecords.end() ? std::optional(found->second) : std::nullopt;
  }
  std::filesystem::path folder() override { return "/support"; }
  std::filesystem::path keepFile() override { return "/support/keep.txt"; }
  std::filesystem::path convertFile() override { return "/support/convert.txt"; }
  std::filesystem::path storePath() override { return "/support/words.json"; }
  std::string formatDate(platform::Date date) override {
    // Whole days since 1970, so the text depends on no time zone or language: 172800 seconds give
    // "day 2".
    return "day " + std::to_string(static_cast<long long>(date.secondsSince1970) / 86400);
  }

  // AppServices
  void showPersonalExpressions() override { log("app.showPersonalExpressions"); }
  void showLearning() override { log("app.showLearning"); }
  std::string diagnosticsReport() override { return report; }
  void resetDiagnostics() override {
    log("app.resetDiagnostics");
    // The report changes as well, so a test can tell whether the page read it again after the
    // reset.
    report = "Diagnostics since now\nkeys 0";
  }
  void saveDiagnostics() override { log("app.saveDiagnostics"); }
  About about() override { return identity; }
  void showAboutWindow() override { log("app.showAboutWindow"); }
  bool publicReleases() override { return releases; }

 private:
  void log(std::string entry) { log_.push_back(std::move(entry)); }
  Calls& log_;
};

// A model, page neighbours and one hosted page or section.
class SettingsPageTest : public SettingsModelTest {
 protected:
  // The host goes first, while the neighbours and the base fixture's model that its page uses
  // still exist.
  ~SettingsPageTest() override { host_.reset(); }

  template <class Section, class... Arguments>
  SectionHost& section(Arguments&&... arguments) {
    // Without this the old section would live until the assignment below, and two sections would
    // observe the same model while the new one is built.
    host_.reset();
    host_ = std::make_unique<SectionHost>(model(), std::make_unique<Section>(model(), arguments...), 683);
    return *host_;
  }
  SectionHost& page(SettingsTab tab) {
    host_.reset();
    auto made = SettingsPage::forTab(model(), *neighbours_, tab);
    // The plain pointer is taken before ownership moves to the host. It is valid only until the
    // next page() or section() call.
    page_ = made.get();
    host_ = std::make_unique<SectionHost>(model(), std::move(made), 683);
    return *host_;
  }
  // Runs what the page queued: its redraws and their follow-ups.
  void settle() { queue_.runUntilIdle(); }

  // Needs a hosted page or section, as do the lookups built on it.
  ui::Node& root() { return host_->content(); }
  ui::Node* node(std::string_view identifier) { return ui::find(root(), identifier); }
  ui::Node* text(std::string_view shown, std::optional<ui::Kind> kind = std::nullopt) {
    return ui::findText(root(), shown, kind);
  }
  // Only for pages that have this disclosure, because the result is dereferenced unchecked.
  ui::Node& advanced() { return *text("고급", ui::Kind::disclosure); }
  // Clicks the button with the title, which must be usable.
  void press(std::string_view title) {
    ui::Node* button = text(title, ui::Kind::button);
    // A failed ASSERT leaves only this helper, not the calling test, and it requires a function
    // returning void.
    ASSERT_NE(button, nullptr) << title;
    ASSERT_TRUE(ui::click(*button)) << title;
  }

  platform::FakeBeeper beeper_;
  FakePages pages{fake.calls};
  // Declared after the fake it refers to, because members are initialised in order of declaration.
  PageNeighbours fakeNeighbours_ = pages.neighbours();
  PageNeighbours* neighbours_ = &fakeNeighbours_;
  SettingsPage* page_ = nullptr;
  std::unique_ptr<SectionHost> host_;
};

}  // namespace gareum::app::test

// The learning window's test fixture: the window against a fake learning tool whose replies and holds
// the tests set, on virtual time, and the replies the tests start from.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <sstream>

#include "clients/learning_panel.h"
#include "platform/application_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app::learning_fixtures {

using platform::FakeMainQueue;
using ui::Node;

// The order is part of what the tests check: commands() is compared with this list element by
// element after each full reload.
inline const std::vector<std::string> kReload = {"status", "source list", "candidates list",
                                                 "labels pending"};

// The same counts serve twice, as "labels" in the status reply and as "supply" in the reply to
// "labels pending".
inline json::Value supply() {
  return {{"g_total", 3},
          {"eligible", 2},
          {"sessions", 1},
          {"days", 1},
          {"ko", 1},
          {"en", 1},
          {"keep", 0},
          {"unknown", 0},
          {"recheck_pending", 0},
          {"recheck_due", 0},
          {"mismatched", 0},
          {"pending_cases", 1},
          {"minimums_met", false}};
}

// With no restore versions the restore button stays disabled, so a test that needs it has to add
// one to this reply first.
inline json::Value statusReply() {
  return {{"paused", false},
          {"last_success", json::Value::object()},
          {"incomplete", {{"count", 0}, {"reason", ""}, {"attention", false}}},
          {"labels", supply()},
          {"promotion", ""},
          {"restore_versions", json::Value::array()},
          {"sources", 1},
          {"candidates", {{"pending", 1}, {"dev_ok", 1}, {"registered", 0}, {"rejected", 0}}},
          {"deletion_generation", 0},
          {"block_pending", false}};
}

// A status of seven lines.
inline json::Value longStatusReply() {
  // Each change switches on one more line of the summary: paused, last success, incomplete, held
  // promotion, asset and pending block. The line of counts that ends every summary makes seven.
  json::Value status = statusReply();
  status["paused"] = true;
  status["last_success"] = {{"daily", 1'704'070'800}, {"weekly", 1'700'000'000}};
  status["incomplete"] = {{"count", 2}, {"reason", "time_budget"}, {"attention", true}};
  status["promotion"] = "held:labels_insufficient";
  status["asset"] = {{"version", 3}, {"entries", 12}, {"verdict", "verified"}};
  status["block_pending"] = true;
  return status;
}

inline json::Value candidate(std::string id, std::string kind, std::string word) {
  return {{"id", id},
          {"kind", kind},
          {"word", word},
          {"examples", 3},
          {"documents", 4},
          {"days", 2},
          {"conflicts", json::Value::array()},
          {"sources", {"s1234567890"}},
          {"dev_ok", true},
          {"dev_improvements", 1},
          {"stale", false}};
}

inline json::Value learningCase(std::string id, std::string keys, std::string context) {
  return {{"id", id}, {"keys", keys}, {"context", context}};
}

// A failed decode is recorded as a test failure, and an empty status is returned so that the
// caller can go on without reading a missing value.
inline LearningStatus decodedStatus(const json::Value& body) {
  std::optional<LearningStatus> status = LearningStatus::decode(body);
  EXPECT_TRUE(status);
  return status.value_or(LearningStatus{});
}

class LearningWindow : public ::testing::Test {
 public:
  // The window writes dates in local time, so the expected texts hold only with a fixed zone. It
  // is set once, before the first test of the suite.
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  LearningWindow() {
    std::string dir = tools.folder().string();
    // The script drops the four global option arguments, logs the rest and derives a key: the
    // first word, or the first two joined for source, candidates and labels, so "source add --path
    // x" gives "source-add". It logs before it waits on the hold file, so a held command already
    // shows in the log. Without a reply file it answers with a bare success.
    tool = tools.write("gareum-learn", "dir='" + dir +
                                           "'\n"
                                           "shift 4\n"
                                           "printf '%s\\n' \"$*\" >> \"$dir/log\"\n"
                                           "key=$1\n"
                                           "case \"$1\" in source|candidates|labels) key=\"$1-$2\" ;; esac\n"
                                           "while [ -e \"$dir/hold-$key\" ]; do sleep 0.01; done\n"
                                           "if [ -f \"$dir/reply-$key\" ]; then cat \"$dir/reply-$key\"; "
                                           "else echo '{\"schema_version\":1,\"ok\":true}'; fi");
    reply("status", statusReply());
    reply("source-list", {{"sources",
                           {{{"id", "s1234567890"},
                             {"path", "/Users/me/Notes"},
                             {"kind", "folder"},
                             {"added_at", 0},
                             {"documents", 4},
                             {"skipped", 0}}}}});
    reply("candidates-list",
          {{"candidates", {candidate("c1", "keep", "meeting")}}, {"registered", 0}, {"rejected", 0}});
    reply("labels-pending", {{"cases", {learningCase("k1", "dkssud", "오늘")}},
                             {"recheck", json::Value::array()},
                             {"supply", supply()}});
    adaptive = AdaptiveLearning::make(appData() / "SessionLearning", [] { return 1'700'000'000.0; });
    learning.emplace(tool, appData() / "Learning", appData());
  }

  ~LearningWindow() override {
    if (panel)
      ui::close(panel->window());
  }

  std::filesystem::path appData() const { return tools.folder() / "Gareum"; }
  // The window's client: copies share its queue, so a probe sent through it answers after the window's.
  LearningClient client() const { return *learning; }
  // The tool has no reply file for "probe" and so answers with its bare success. Since commands
  // are answered in turn, true means that those sent earlier through the window's client have been
  // dealt with.
  bool probe() {
    bool answered = false;
    LearningClient(*learning).send<LearningNothing>({"probe"}, [&](const auto&) { answered = true; });
    return queue.runUntil([&] { return answered; });
  }

  // Fills in the schema version and, unless the body sets it, a true "ok"; refuse() depends on
  // that exception. The script reads the file only after any hold has ended, so a reply replaced
  // during a hold is the one delivered.
  void reply(const std::string& key, json::Value body) {
    body["schema_version"] = 1;
    if (!body.contains("ok"))
      body["ok"] = true;
    test::write_file(tools.folder() / ("reply-" + key), body.dump() + "\n");
  }
  void refuse(const std::string& key, const std::string& code) {
    reply(key, {{"ok", false}, {"error", code}});
  }
  void hold(const std::string& key) { test::write_file(tools.folder() / ("hold-" + key), ""); }
  void release(const std::string& key) { std::filesystem::remove(tools.folder() / ("hold-" + key)); }

  // The commands the tool was run with since the last call, without the global options.
  std::vector<std::string> commands() {
    std::vector<std::string> lines;
    std::istringstream in(test::read_file(tools.folder() / "log"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    std::filesystem::remove(tools.folder() / "log");
    return lines;
  }

  // Waits for the first reload and then empties the log, so that a test sees only the commands it
  // causes itself. The assertion leaves this method alone, not the calling test.
  void open(bool standalone = false) {
    // The callback reads registerAnswer when it is called, so a test can change the dictionary's
    // answer while the window is open.
    panel = LearningPanel::make(client(), standalone, adaptive, choiceStatus, [this](auto& kind, auto& word) {
      registered.push_back(kind + " " + word);
      return registerAnswer;
    });
    ASSERT_TRUE(settle());
    commands();
  }

  // A missing control is reported as a failure, and a shared dummy label is returned so that the
  // test continues without a null reference.
  Node& control(std::string_view text) {
    Node* node = ui::findText(panel->window(), text);
    EXPECT_NE(node, nullptr) << text;
    static Node none(ui::Kind::label);
    return node != nullptr ? *node : none;
  }
  Node& byIdentifier(std::string_view identifier) {
    Node* node = ui::find(panel->window(), identifier);
    EXPECT_NE(node, nullptr) << identifier;
    static Node none(ui::Kind::label);
    return node != nullptr ? *node : none;
  }
  const std::string& text(std::string_view identifier) { return byIdentifier(identifier).text; }
  // The tab view is the parent of the "review" page. The tests use 0 for the review, 1 for the
  // evaluation cases and 2 for the statistics.
  void showTab(int index) { ui::find(panel->window(), "review")->parent->tabs().selected = index; }
  Node& sheet() {
    Node* shown = ui::sheet(&panel->window());
    EXPECT_NE(shown, nullptr);
    static Node none(ui::Kind::alert);
    return shown != nullptr ? *shown : none;
  }

  // Every command of the window answered: the always-enabled controls are enabled again.
  bool settle() {
    return queue.runUntil([&] { return panel && control("지금 학습").enabled; });
  }

  // Time is virtual, but the tool is a real child process, so the work runs on threads. Members
  // are destroyed in reverse order: the queue stands first to outlive the panel and the client.
  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
  platform::FakeApplication application;
  std::filesystem::path tool;
  // Optional because the client needs the path of the tool, which is written only in the
  // constructor's body.
  std::optional<LearningClient> learning;
  std::shared_ptr<AdaptiveLearning> adaptive;
  LearningPanel::ChoiceStatus choiceStatus;
  std::vector<std::string> registered;
  bool registerAnswer = true;
  std::shared_ptr<LearningPanel> panel;
};

}  // namespace gareum::app::learning_fixtures

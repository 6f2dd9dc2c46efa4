// The AI writing panel's test fixtures: a text field of the test's behind the input controller's
// closures, the panel driven on virtual time, a scripted tool and a panel checking on this device.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "input/text_client.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"
#include "platform/sim_document_fake.h"
#include "test_support.h"
#include "ui/render.h"
#include "ui/window.h"
#include "unicode.h"
#include "writing/ai_writing_panel.h"
#include "writing/tests/text_client_target.h"

namespace gareum::app::fixtures {

using json = nlohmann::json;

// The executable inside the built bundle, for the test that runs the real tool; the scripted tests
// write a script of their own instead.
constexpr const char* kTool = GAREUM_BUNDLE_DIR "/Contents/MacOS/gareum-ai";
// A string that no label holds by chance, so a search of the window's dump for it tells whether
// the key is on screen.
constexpr std::string_view kKey = "sk-never-shown-7f3a";

// The focused text field: a simulated document behind the closures the input controller builds. A
// field that refuses takes no write although it holds the expected text.
class Field {
 public:
  // The length is read before the text is moved away. The whole text starts out selected, so a
  // test that wants only part of it calls select() before the panel opens.
  explicit Field(std::u16string text) {
    const auto length = static_cast<std::int64_t>(text.size());
    document->setText(std::move(text), platform::Range{0, length});
  }

  AIWritingTarget target() {
    // The closure shares ownership of the document and makes a new client around it at each call,
    // so every client works on the same text and selection.
    AIWritingTarget made = fixtures::textClientTarget(
        [document = document] { return std::make_shared<IMKClient>(document); }, "client-1");
    // `inner` is taken from the old closure before the new one is assigned, so the call goes to
    // the real write and not back into itself. `refuses` is read through `this` at each write: a
    // test can set it after the panel has opened, but the field has to outlive the panel's use of
    // the target.
    made.replace = [this, inner = made.replace](const AISelection& shown, std::u16string_view text) {
      return !refuses && inner(shown, text);
    };
    // Writes by range get the same guard as writes to the selection, so a refusing field refuses
    // whichever of the two the panel uses.
    made.replaceRange = [this, inner = made.replaceRange](TextRange range, std::u16string_view expected,
                                                          std::u16string_view text) {
      return !refuses && inner(range, expected, text);
    };
    return made;
  }

  const std::u16string& text() const { return document->text(); }
  void select(TextRange range) {
    document->setSelection(
        {static_cast<std::int64_t>(range.location), static_cast<std::int64_t>(range.length)});
  }
  // The user types the ASCII text at `location` on the US layout, as the host handles such keys.
  void typeAt(std::size_t location, std::string_view keys) {
    // An empty selection at `location` makes the first key insert there instead of replacing what
    // was selected; the keys after it follow the caret.
    select({location, 0});
    const platform::KeyboardLayout& layout = platform::KeyboardLayout::usANSI();
    for (char key : keys) {
      std::optional<platform::KeyboardLayout::Stroke> stroke = layout.strokeFor(static_cast<char16_t>(key));
      ASSERT_TRUE(stroke);
      document->hostKey(
          platform::keyDownEvent(layout, stroke->keyCode, stroke->shift ? platform::modifier::shift : 0, 0));
    }
  }

  // Shared because the closures from target() hold the document as well. It is public so that a
  // test can change the text without going through the panel.
  std::shared_ptr<platform::SimDocument> document = std::make_shared<platform::SimDocument>();
  // Stands for an app that ignores a write; reading the text and the selection still works, so the
  // panel can tell this case from a changed text.
  bool refuses = false;
};

// Field text is UTF-16 while the panel's nodes hold UTF-8, so expectations go through this before
// they are compared.
inline std::string utf8(std::u16string_view text) {
  return unicode::string(text);
}

// The base of the panel fixtures. The panel is reached through AIWritingPanel::current(), so each
// helper looks it up again, and a test may open a second panel without refreshing any reference of
// the fixture's.
class AIWritingPanelTest : public ::testing::Test {
 protected:
  // GoogleTest runs this before the destructors of the fixture, so the panel closes while the
  // queue, the noted choices and a derived fixture's tool and client still exist.
  void TearDown() override {
    if (AIWritingPanel* open = AIWritingPanel::current())
      ui::close(open->window());
    // The predicate is never true, so the zero limit alone ends the run: the queue gets a turn for
    // work left by the closing without waiting for more.
    queue.runUntil([] { return false; }, 0);
  }

  // Needs an open panel. The reference is good only until the panel is closed or replaced by
  // another show().
  AIWritingPanel& panel() { return *AIWritingPanel::current(); }
  ui::Node& node(std::string_view identifier) { return *ui::find(panel().window(), identifier); }
  // Finds a button by the title it has now. Titles change with the mode, the action and the
  // provider, so looking one up also checks that title.
  ui::Node& button(std::string_view title) {
    ui::Node* found = nullptr;
    ui::forEach(panel().window(), [&](ui::Node& each) {
      // The callback has no way to stop the walk, so `!found` is what keeps the first match when a
      // later button has the same title.
      if (!found && each.kind == ui::Kind::button && each.text == title)
        found = &each;
    });
    EXPECT_NE(found, nullptr) << title;
    return *found;
  }
  // A control by its accessibility label.
  ui::Node& labelled(std::string_view label) {
    ui::Node* found = nullptr;
    ui::forEach(panel().window(), [&](ui::Node& each) {
      if (!found && each.label == label)
        found = &each;
    });
    EXPECT_NE(found, nullptr) << label;
    return *found;
  }
  std::string status() { return node("ai-status").text; }
  // The enabled state is folded into the title, so one comparison covers order, wording and
  // availability: an item "C · 없음" that cannot be chosen becomes "C · 없음 (disabled)".
  std::vector<std::string> items(std::string_view identifier) {
    std::vector<std::string> titles;
    for (const ui::ChoiceItem& item : node(identifier).choice().items)
      titles.push_back(item.title + (item.enabled ? "" : " (disabled)"));
    return titles;
  }
  std::vector<std::string> hunkRows() {
    std::vector<std::string> rows;
    // The text of a change is the last child of its row; the controls before it are found with
    // labelled().
    for (const auto& row : node("ai-hunks").children)
      rows.push_back(row->children.back()->text);
    return rows;
  }
  // The limit bounds waits on a tool process, so a tool that never answers fails the assertion
  // around this call instead of hanging the test.
  bool eventually(const std::function<bool()>& done) { return queue.runUntil(done, 60.0); }
  // The panel drawn, kept as <name>.png when GAREUM_RENDER_DIR names a folder.
  ui::Rendering picture(std::string_view name) {
    const char* keep = std::getenv("GAREUM_RENDER_DIR");
    return keep ? ui::renderToFile(panel().window(), std::string(keep) + "/" + std::string(name) + ".png")
                : ui::render(panel().window());
  }

  // A configuration of the test's: the clock of the queue, every remembered choice noted.
  AIWritingConfig config() {
    // Probing for local servers is off, so a result does not depend on what runs on the machine; a
    // test that checks the flag turns it on. The closures note into the fixture, which outlives
    // the panel because TearDown closes it.
    AIWritingConfig made;
    made.probeLocal = false;
    made.remember = [this](const std::string& action, const std::string& provider) {
      remembered.push_back(action + " " + provider);
    };
    made.rememberConsent = [this](const std::string& provider, bool granted) {
      consents.push_back(provider + (granted ? " +" : " -"));
    };
    return made;
  }

  // Timers follow the virtual clock, while worker jobs run on real threads because they wait for
  // real tool processes.
  platform::FakeMainQueue queue{{.workers = platform::FakeMainQueue::Workers::threads}};
  // Entries read "action provider" in `remembered`, and "provider +" or "provider -" in
  // `consents`, in the order the panel reported them.
  std::vector<std::string> remembered, consents;
};

// The real tool with a private home, temporary folder and an empty PATH.
class AIWritingPanelScripted : public AIWritingPanelTest {
 protected:
  AIWritingPanelScripted() {
    const std::string folder = tools.folder().string();
    // The script notes the request before it looks at the hold file, so a test can read a request
    // that is still unanswered. The reply file is read only after the hold ends, and listing and
    // rewriting have separate hold and reply files, so one can be held while the other answers.
    client = std::make_unique<AIWritingClient>(tools.write(
        "gareum-ai",
        "line=$(cat); id=$(printf '%s' \"$line\" | sed -n 's/.*\"request_id\":\"\\([0-9]*\\)\".*/\\1/p')\n"
        "printf '%s' \"$line\" > '" +
            folder +
            "/request-'$id\n"
            "case \"$line\" in *'\"command\":\"providers\"'*) kind=providers;; *) kind=rewrite;; esac\n"
            "while [ -e '" +
            folder +
            "/hold-'$kind ]; do sleep 0.02; done\n"
            "sed \"s/@ID@/$id/\" '" +
            folder + "/reply-'$kind"));
  }

  // Sets the reply for later runs of the command, until it is called again. The caller names only
  // the fields that matter.
  void answer(std::string_view command, json reply) {
    json line = {{"schema_version", 1},
                 {"request_id", "@ID@"},
                 {"ok", true},
                 {"error", ""},
                 {"providers", json::array()},
                 {"proposal", ""},
                 {"provider_id", ""},
                 {"model_id", ""},
                 {"elapsed_ms", 0},
                 {"location", ""},
                 {"flags", json::array()}};
    // Fields in `reply` replace the defaults and the others stay: {"proposal": "x"} gives a
    // successful reply with that proposal, no flags and zero elapsed time.
    line.update(reply);
    gareum::test::write_file(tools.folder() / ("reply-" + std::string(command)), line.dump() + "\n");
  }
  // The file's existence is the whole signal, and its content is not read. The script looks again
  // every 20 ms, so a release takes effect shortly after the call.
  void hold(std::string_view command, bool held) {
    std::filesystem::path file = tools.folder() / ("hold-" + std::string(command));
    held ? gareum::test::write_file(file, "") : void(std::filesystem::remove(file));
  }
  // The request line the tool noted; none until it is there in full.
  std::optional<json> request(int id) {
    // Parsing without exceptions turns a line that is not complete JSON into a discarded value,
    // and that into nullopt, so this can be polled while the tool is still writing.
    json line = json::parse(gareum::test::read_file(tools.folder() / ("request-" + std::to_string(id))),
                            nullptr, false);
    return line.is_discarded() ? std::nullopt : std::optional(line);
  }
  static json provider(std::string id,
                       std::string label,
                       std::string location,
                       bool available,
                       std::string detail = "",
                       std::string kind = "api") {
    return {{"id", id},        {"label", label},       {"kind", kind},
            {"cost", "api"},   {"location", location}, {"available", available},
            {"detail", detail}};
  }
  // Call it before the panel opens, since the panel asks for the list as it opens.
  void listProviders(const std::vector<json>& providers) {
    json list = json::array();
    for (const json& entry : providers)
      list.push_back(entry);
    answer("providers", {{"providers", list}});
  }
  // Returns once the listing is over, whether it succeeded or failed. That listing takes a request
  // id, so in a fresh fixture it is request 1 and the first rewrite is request 2.
  void open(Field& field, AIWritingConfig settings) {
    AIWritingPanel::show(field.target(), std::move(settings), *client);
    ASSERT_TRUE(eventually([&] { return status() != "제공자를 찾는 중…"; }));
  }

  // Declared before the client so that it is destroyed after it: the client runs a script that
  // lives in this folder.
  platform::FakeTools tools;
  std::unique_ptr<AIWritingClient> client;
};

// The panel without a remote provider: a closure plays the local rules. The client's tool does
// nothing but leave a file named "started", so a run of the tool that should not have happened can
// be seen.
class AIWritingPanelLocal : public AIWritingPanelTest {
 protected:
  void open(Field& field, std::string proposal, std::vector<std::string> terms = {}) {
    AIWritingConfig settings = config();
    settings.basicOnly = true;
    settings.protectedTerms = std::move(terms);
    settings.localProofread = [this](std::string_view text) {
      checked.emplace_back(text);
      return proposed;
    };
    // The closure reads this member at each check and not when it is made, so a test can set
    // `proposed` again between two runs of one panel.
    proposed = std::move(proposal);
    AIWritingPanel::show(field.target(), settings, client);
  }

  // Has to come before `client`, whose initializer writes the script into this folder.
  platform::FakeTools tools;
  AIWritingClient client{tools.write("gareum-ai", "touch '" + (tools.folder() / "started").string() + "'")};
  std::string proposed;
  // Each text handed to the local rules, in order; empty means that no check ran.
  std::vector<std::string> checked;
};

}  // namespace gareum::app::fixtures

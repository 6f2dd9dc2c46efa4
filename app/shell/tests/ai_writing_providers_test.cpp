// The AI provider adaptor: the settings' provider listing goes through the writing tool's client.
#include "shell/ai_writing_providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"
#include "settings/settings.h"
#include "test_support.h"
#include "writing/ai_writing.h"
#include "writing/tests/ai_writing_fixture.h"

namespace gareum::app {
namespace {

using ::testing::ElementsAre;

// Runs the provider adaptor against a small shell script in place of the writing tool: the script
// saves the request from its standard input and prints a prepared reply. The listing must come
// back field for field, and the saved request must carry the stored key and the local-probe
// setting. A client over a path with no program then shows how a tool that cannot start is
// reported, and the last checks tie each failure to one of the client's texts.
TEST_F(AIWritingTest, SettingsProviderListingGoesThroughTheClient) {
  platform::FakeMainQueue queue({.workers = platform::FakeMainQueue::Workers::threads});
  platform::FakeTools tools;
  storeKey("sk-test");
  Settings::setAiProbeLocal(false);
  test::write_file(
      tools.folder() / "reply",
      R"({"schema_version":1,"request_id":"1","ok":true,"error":"","providers":[{"id":"ollama",)"
      R"("label":"Ollama","kind":"local","cost":"local","location":"unverified","available":true,)"
      R"("detail":"127.0.0.1:11434"}],"proposal":"","provider_id":"","model_id":"","elapsed_ms":0,)"
      R"("location":"","flags":[],"korean":null})"
      "\n");
  std::string request = (tools.folder() / "request").string(), reply = (tools.folder() / "reply").string();
  AIWritingClient client(tools.write("gareum-ai", "cat > '" + request + "'; cat '" + reply + "'"));
  AIWritingProviders providers(client);
  // Sends one listing request and runs the queue until the completion has stored a result. If that
  // never happens, value_or gives cancelled, so the caller still gets a Result to compare.
  auto listed = [&](AIProviderClient& source) {
    std::optional<AIProviderClient::Result> result;
    source.send("providers", 20, [&](AIProviderClient::Result done) { result = std::move(done); });
    EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    return result.value_or(AIProviderClient::Failure::cancelled);
  };
  AIProviderClient::Result result = listed(providers);
  ASSERT_TRUE(std::holds_alternative<AIProviderClient::Reply>(result));
  const auto& listing = std::get<AIProviderClient::Reply>(result);
  EXPECT_TRUE(listing.ok);
  EXPECT_THAT(listing.providers,
              ElementsAre(AIProviderClient::Provider{"ollama", "Ollama", "local", "local", "unverified", true,
                                                     "127.0.0.1:11434"}));
  // Both sides are parsed, so only the five members and their values count, not key order or
  // spacing.
  EXPECT_EQ(nlohmann::json::parse(test::read_file(request)),
            nlohmann::json::parse(
                R"({"api_key":"sk-test","command":"providers","probe_local":false,"request_id":"1",)"
                R"("schema_version":1})"));

  AIWritingClient absent(tools.folder() / "absent");
  AIWritingProviders none(absent);
  EXPECT_EQ(std::get<AIProviderClient::Failure>(listed(none)), AIProviderClient::Failure::connection);
  EXPECT_EQ(providers.message(AIProviderClient::Failure::timeout), AIWritingClient::message("timeout"));
  // An invalid reply has no text of its own: it shares the one for a failed connection.
  EXPECT_EQ(providers.message(AIProviderClient::Failure::invalidReply),
            AIWritingClient::message("connection"));
  EXPECT_EQ(providers.message("refused"), AIWritingClient::message("refused"));
}

}  // namespace
}  // namespace gareum::app

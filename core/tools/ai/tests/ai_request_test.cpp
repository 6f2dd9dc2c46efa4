// The request decoder's rules and the exact bytes of a reply line.
#include <gtest/gtest.h>

#include "reply.h"
#include "request.h"

namespace gareum_ai {
namespace {

// Feeds single lines to decode_request and compares encode_reply's output byte for byte. Decoding
// is all or nothing: a line gives either a filled request or an empty result, with no partial one
// to inspect. Encoding starts from error_for or ok_for, which set the outcome, and the remaining
// fields keep their defaults until assigned. The shared fragment holds the three required keys
// without braces, so a test can append more keys before closing the object.
const std::string kHead = R"("schema_version":1,"request_id":"a","command":"providers")";

// The keys come in an unusual order and both numbers are the largest their types hold. The decoder
// checks form only: " x " keeps its spaces, and a schema version of 4294967295 is passed on for
// the caller to judge. White space and a carriage return may follow the object.
TEST(Request, DecodesEveryField) {
  std::string line =
      R"({"context":"앞","hangul":"ㅎ","raw":"g","probe_local":true,"allowed_providers":["ollama"," x "],)"
      R"("deadline_ms":18446744073709551615,"api_key":"k","base_url":"u","model":"m","provider":"p",)"
      R"("instruction":"i","text":"t\u00e9\n","action":"polish",)" +
      std::string(R"("command":"rewrite","request_id":"id-1","schema_version":4294967295})") + " \r\n";
  auto request = decode_request(line);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->schema_version, 4294967295u);
  EXPECT_EQ(request->request_id, "id-1");
  EXPECT_EQ(request->command, "rewrite");
  EXPECT_EQ(request->action, "polish");
  EXPECT_EQ(request->text, "t\u00e9\n");
  EXPECT_EQ(request->instruction, "i");
  EXPECT_EQ(request->provider, "p");
  EXPECT_EQ(request->model, "m");
  EXPECT_EQ(request->base_url, "u");
  EXPECT_EQ(request->api_key, "k");
  EXPECT_EQ(request->deadline_ms, 18446744073709551615u);
  EXPECT_EQ(request->allowed_providers, (std::vector<std::string>{"ollama", " x "}));
  EXPECT_TRUE(request->probe_local);
  EXPECT_EQ(request->raw, "g");
  EXPECT_EQ(request->hangul, "ㅎ");
  EXPECT_EQ(request->context, "앞");
}

TEST(Request, DefaultsForLeftOutKeys) {
  auto request = decode_request("{" + kHead + "}\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->deadline_ms, 0u);
  EXPECT_FALSE(request->probe_local);
  EXPECT_TRUE(request->allowed_providers.empty());
  EXPECT_TRUE(request->text.empty());
}

// Each case breaks one rule. 18446744073709551616 is 2^64 and 4294967296 is 2^32, one past the
// range of their fields, so a decoder that wrapped would read 0. Text after the object, a byte
// order mark, a NUL, a form feed, a lone surrogate and a cut UTF-8 sequence are refused too, not
// skipped or repaired.
TEST(Request, RejectsLinesOutsideTheRules) {
  const std::string cases[] = {
      "{" + kHead + R"(,"extra":1})",
      "{" + kHead + R"(,"command":"rewrite"})",
      R"({"schema_version":1,"request_id":"a"})",
      R"({"request_id":"a","command":"providers"})",
      "{" + kHead + R"(,"deadline_ms":null})",
      "{" + kHead + R"(,"deadline_ms":1.5})",
      "{" + kHead + R"(,"deadline_ms":-1})",
      "{" + kHead + R"(,"deadline_ms":1e3})",
      "{" + kHead + R"(,"deadline_ms":18446744073709551616})",
      R"({"schema_version":4294967296,"request_id":"a","command":"providers"})",
      R"({"schema_version":"1","request_id":"a","command":"providers"})",
      "{" + kHead + R"(,"text":null})",
      "{" + kHead + R"(,"text":5})",
      "{" + kHead + R"(,"probe_local":"true"})",
      "{" + kHead + R"(,"allowed_providers":"ollama"})",
      "{" + kHead + R"(,"allowed_providers":[1]})",
      "{" + kHead + R"(,"allowed_providers":[["ollama"]]})",
      "{" + kHead + R"(,"model":{"name":"m"}})",
      "{" + kHead + "} x",
      "{" + kHead + "}{}",
      "\xEF\xBB\xBF{" + kHead + "}",
      "{" + kHead + "}" + '\0' + R"({"text":"after a NUL"})",
      "\f{" + kHead + "}",
      "{" + kHead + R"(,"text":"\ud800"})",
      "{" + kHead + ",\"text\":\"\xC3\"}",
      "[1,\"a\",\"providers\"]",
      "not json",
      "",
  };
  // The line feed is added here, so no case can fail merely for lacking one; the empty string
  // becomes a bare line feed.
  for (const std::string& line : cases)
    EXPECT_FALSE(decode_request(line + "\n")) << line;
}

TEST(Reply, EncodesAllTwelveKeysInOrder) {
  EXPECT_EQ(
      encode_reply(Reply::error_for("", "invalid_request")),
      R"({"schema_version":1,"request_id":"","ok":false,"error":"invalid_request","providers":[],)"
      R"("proposal":"","provider_id":"","model_id":"","elapsed_ms":0,"location":"","flags":[],"korean":null})"
      "\n");
  Reply reply = Reply::ok_for("r");
  reply.providers.push_back({"ollama", "Ollama", "local", "local", "unverified", true, "d"});
  reply.proposal = "p";
  reply.provider_id = "ollama";
  reply.model_id = "m";
  reply.elapsed_ms = 12;
  reply.location = "unverified";
  reply.flags = {"a", "b"};
  // korean has three states: left unset it is written as null, as in the error reply above, so an
  // explicit false must not be taken for unset.
  reply.korean = false;
  EXPECT_EQ(
      encode_reply(reply),
      R"({"schema_version":1,"request_id":"r","ok":true,"error":"","providers":[{"id":"ollama","label":"Ollama",)"
      R"("kind":"local","cost":"local","location":"unverified","available":true,"detail":"d"}],"proposal":"p",)"
      R"("provider_id":"ollama","model_id":"m","elapsed_ms":12,"location":"unverified","flags":["a","b"],)"
      R"("korean":false})"
      "\n");
}

// Slash, DEL and non-ASCII text pass through unescaped. A byte that is not valid UTF-8 becomes
// U+FFFD, which keeps the reply line valid JSON.
TEST(Reply, EscapesOnlyQuotesBackslashesAndControls) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"/\x7f한글😀", "\"/\x7f한글😀\""},
      {"\xff", "\"\uFFFD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    // The function appends to the string it is given and writes the surrounding quotes itself.
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace gareum_ai

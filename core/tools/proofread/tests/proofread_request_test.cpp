// Decoding, validating and encoding proofreading requests.
#include "request.h"

#include <gtest/gtest.h>

namespace gareum_proofread {
namespace {

// The values follow declaration order: request id, document id, revision, text, protected words.
// The tests change single members, so this base has to pass validation as it stands.
ProofreadingRequest valid_request() {
  return {"r1", "doc", "7", "안녕하세요", {}};
}

TEST(ProofreadRequest, DecodesMembersInAnyOrderWithWhitespace) {
  // The doubled backslash puts a JSON escape into the input, which must decode to one newline byte
  // in the text.
  auto request = read_request(
      " \r\n{\"text\":\"a\\nb\",\"revision\":\"3\",\"protected_words\":[\"x\",\"y\"],"
      "\"document_id\":\"d\",\"request_id\":\"r\"}\r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request_id, "r");
  EXPECT_EQ(request->document_id, "d");
  EXPECT_EQ(request->revision, "3");
  EXPECT_EQ(request->text, "a\nb");
  EXPECT_EQ(request->protected_words, (std::vector<std::string>{"x", "y"}));
  // Leaving out protected_words gives an empty list, and an empty text is a valid request. An
  // explicit null for the list is refused in the next test.
  auto plain = read_request(R"({"request_id":"r","document_id":"d","revision":"1","text":""})");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->protected_words.empty());
}

TEST(ProofreadRequest, RefusesWhatIsNotExactlyOneRequest) {
  // Members must be present once, have the right type and be known; even schema_version is refused
  // inside a request. The last two cases are a raw byte that is not UTF-8 and an escaped lone
  // surrogate, which has no UTF-8 form.
  const char* cases[] = {
      "",
      "[]",
      R"({"request_id":"r","document_id":"d","revision":"1"})",  // no text
      R"({"request_id":"r","document_id":"d","revision":"1","text":"","protected_words":null})",
      R"({"request_id":"r","document_id":"d","revision":"1","text":"","schema_version":1})",
      R"({"request_id":"r","document_id":"d","revision":"1","text":"","extra":"x"})",
      R"({"request_id":"r","request_id":"s","document_id":"d","revision":"1","text":""})",
      R"({"request_id":"r","document_id":"d","revision":1,"text":""})",
      R"({"request_id":"r","document_id":"d","revision":"1","text":null})",
      R"({"request_id":"r","document_id":"d","revision":"1","text":"","protected_words":[1]})",
      R"({"request_id":"r","document_id":"d","revision":"1","text":""} x)",
      R"({"request_id":"r","document_id":"d","revision":"1","text":""}{})",
      "{\"request_id\":\"r\",\"document_id\":\"d\",\"revision\":\"1\",\"text\":\"\xff\"}",
      R"({"request_id":"r","document_id":"d","revision":"1","text":"\ud800"})",
  };
  for (const char* text : cases)
    EXPECT_FALSE(read_request(text)) << text;
}

TEST(ProofreadRequest, ValidatesLimitsInOrder) {
  struct Case {
    const char* name;
    void (*change)(ProofreadingRequest&);
    const char* code;  // "" passes
  };
  // Limits are tested in pairs, the last value that passes and the first that fails, such as 16384
  // and 16385 bytes of text. Control characters other than NUL may appear in the text but not in
  // an identity. Repeated protected words are accepted and count towards the 256.
  const Case cases[] = {
      {"plain", [](ProofreadingRequest&) {}, ""},
      {"text 16384", [](ProofreadingRequest& r) { r.text.assign(16384, 'a'); }, ""},
      {"text 16385", [](ProofreadingRequest& r) { r.text.assign(16385, 'a'); }, "text_too_large"},
      {"controls in text", [](ProofreadingRequest& r) { r.text = "a\tb\nc\u0085d\x01"; }, ""},
      {"nul", [](ProofreadingRequest& r) { r.text = std::string("a\0b", 3); }, "nul_in_text"},
      {"id 128", [](ProofreadingRequest& r) { r.request_id.assign(128, 'i'); }, ""},
      {"id 129", [](ProofreadingRequest& r) { r.request_id.assign(129, 'i'); }, "invalid_identity"},
      {"id tab", [](ProofreadingRequest& r) { r.request_id = "a\tb"; }, "invalid_identity"},
      {"id U+0085", [](ProofreadingRequest& r) { r.request_id = "a\u0085"; }, "invalid_identity"},
      {"id DEL", [](ProofreadingRequest& r) { r.request_id = "a\x7f"; }, "invalid_identity"},
      {"document empty", [](ProofreadingRequest& r) { r.document_id.clear(); }, "invalid_identity"},
      {"revision empty", [](ProofreadingRequest& r) { r.revision.clear(); }, "invalid_identity"},
      {"256 words", [](ProofreadingRequest& r) { r.protected_words.assign(256, "말"); }, ""},
      {"257 words", [](ProofreadingRequest& r) { r.protected_words.assign(257, "말"); },
       "invalid_protected_words"},
      {"empty word",
       [](ProofreadingRequest& r) {
         // The faulty word comes second, so a check that looked only at the first entry would miss
         // it.
         r.protected_words = {"말", ""};
       },
       "invalid_protected_words"},
      {"word 256 bytes", [](ProofreadingRequest& r) { r.protected_words = {std::string(256, 'w')}; }, ""},
      {"word 257 bytes", [](ProofreadingRequest& r) { r.protected_words = {std::string(257, 'w')}; },
       "invalid_protected_words"},
      {"word newline", [](ProofreadingRequest& r) { r.protected_words = {"a\nb"}; },
       "invalid_protected_words"},
      {"text first",
       [](ProofreadingRequest& r) {
         // Two faults at once: the code returned shows that the text size is judged before the
         // identity.
         r.text.assign(16385, 'a');
         r.request_id.clear();
       },
       "text_too_large"},
      {"identity before words",
       [](ProofreadingRequest& r) {
         // The empty revision and the empty word are both refusable; the identity has to win.
         r.revision.clear();
         r.protected_words = {""};
       },
       "invalid_identity"},
  };
  for (const Case& c : cases) {
    // Each case changes a new valid request, so the code it gets comes from its own change.
    ProofreadingRequest request = valid_request();
    c.change(request);
    Status status = validate(request);
    // A passing status is mapped to "", the value that marks the accepted cases in the table.
    EXPECT_EQ(status.ok() ? "" : status.code(), c.code) << c.name;
  }
}

TEST(ProofreadRequest, EncodesCompactInDeclarationOrderWithShortEscapes) {
  ProofreadingRequest request{"r\"1", "d", "2", "줄\n줄\t\x01\\/", {}};
  // Unlike the report, whose keys are sorted, the request keeps the order of its members. The
  // closing newline is part of the output because it ends the frame.
  EXPECT_EQ(encode_request(request),
            "{\"request_id\":\"r\\\"1\",\"document_id\":\"d\",\"revision\":\"2\","
            "\"text\":\"줄\\n줄\\t\\u0001\\\\/\",\"protected_words\":[]}\n");
  request.protected_words = {"가", "나"};
  // Each call encodes again. The temporary string lives until the end of the whole expression, so
  // reading its last character here is valid.
  EXPECT_EQ(*encode_request(request)->rbegin(), '\n');
  EXPECT_NE(encode_request(request)->find("\"protected_words\":[\"가\",\"나\"]}"), std::string::npos);
}

TEST(ProofreadRequest, LineBreakTextFitsTheWorkerFrame) {
  ProofreadingRequest request = valid_request();
  // Each newline grows from one byte to two when escaped, so 16384 bytes of text become 32768.
  // With a 128-byte id and the member names, that stays well below the frame limit of 65536.
  request.text.assign(kMaxTextBytes, '\n');
  request.request_id.assign(kMaxIdentityBytes, 'i');
  EXPECT_LE(encode_request(request)->size(), 65536u);
}

}  // namespace
}  // namespace gareum_proofread

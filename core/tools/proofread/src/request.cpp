// ProofreadingRequest: one check request, its strict decoding, its limits and its encoding.
#include "request.h"

#include "text.h"
#include "unicode.h"

namespace gareum_proofread {
namespace {

// Turns JSON into a ProofreadingRequest and back, and checks its limits as a separate step.
// Decoding looks only at member names and types, so a decoded request may still be too large or
// have an empty identity until validate has accepted it. Encoding applies no limits itself.
bool has_control(std::string_view value) {
  for (std::size_t pos = 0; pos < value.size();)
    if (text::control(gareum::unicode::next(value, pos)))
      return true;
  return false;
}

// The limit is in bytes: 128 bytes hold at most 42 Hangul syllables of three bytes each.
bool valid_identity(const std::string& value) {
  return !value.empty() && value.size() <= kMaxIdentityBytes && !has_control(value);
}

}  // namespace

std::optional<ProofreadingRequest> decode_request(const json::Value& value) {
  if (!value.is_object())
    return std::nullopt;
  ProofreadingRequest request;
  // seen, fields and kNames run in parallel, so one index links a name, its target string and its
  // presence flag. Their order must stay the same.
  bool seen[4] = {false, false, false, false};
  std::string* fields[4] = {&request.request_id, &request.document_id, &request.revision, &request.text};
  static constexpr std::string_view kNames[4] = {"request_id", "document_id", "revision", "text"};
  for (const auto& [name, member] : value.items()) {
    if (name == "protected_words") {
      if (!member.is_array())
        return std::nullopt;
      for (const json::Value& word : member) {
        if (!word.is_string())
          return std::nullopt;
        request.protected_words.push_back(word.get<std::string>());
      }
      continue;
    }
    // For "revision" the search stops at index 2. An unknown name runs to 4, which refuses the
    // whole request.
    std::size_t index = 0;
    while (index < 4 && kNames[index] != name)
      ++index;
    if (index == 4 || !member.is_string())
      return std::nullopt;
    *fields[index] = member.get<std::string>();
    seen[index] = true;
  }
  for (bool present : seen)
    if (!present)
      return std::nullopt;
  return request;
}

std::optional<ProofreadingRequest> read_request(std::string_view bytes) {
  std::optional<json::Value> value = json::parse_strict(bytes);
  if (!value)
    return std::nullopt;
  return decode_request(*value);
}

Status validate(const ProofreadingRequest& request) {
  if (request.text.size() > kMaxTextBytes)
    return Error{"text_too_large"};
  // Only NUL is refused in the text. Line breaks and other control characters are allowed here,
  // unlike in identities and protected words.
  if (request.text.find('\0') != std::string::npos)
    return Error{"nul_in_text"};
  for (const std::string* identity : {&request.request_id, &request.document_id, &request.revision})
    if (!valid_identity(*identity))
      return Error{"invalid_identity"};
  if (request.protected_words.size() > kMaxProtectedWords)
    return Error{"invalid_protected_words"};
  for (const std::string& word : request.protected_words)
    if (word.empty() || word.size() > kMaxProtectedWordBytes || has_control(word))
      return Error{"invalid_protected_words"};
  return {};
}

std::optional<std::string> encode_request(const ProofreadingRequest& request) {
  // ordered_json keeps the order of insertion, while the default nlohmann object sorts its keys.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["request_id"] = request.request_id;
  line["document_id"] = request.document_id;
  line["revision"] = request.revision;
  line["text"] = request.text;
  line["protected_words"] = request.protected_words;
  std::optional<std::string> bytes = json::dump(line);
  // JSON escapes line breaks inside strings, so this LF is the only one and marks the end of the
  // request.
  if (bytes)
    bytes->push_back('\n');
  return bytes;
}

}  // namespace gareum_proofread

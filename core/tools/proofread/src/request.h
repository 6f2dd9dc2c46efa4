// ProofreadingRequest: one check request, its strict decoding, its limits and its encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "json_lines.h"

namespace gareum_proofread {

struct ProofreadingRequest {
  std::string request_id;
  std::string document_id;
  std::string revision;
  std::string text;
  std::vector<std::string> protected_words;  // absent in the JSON means empty
};

constexpr std::size_t kMaxTextBytes = 16384;
constexpr std::size_t kMaxIdentityBytes = 128;
constexpr std::size_t kMaxProtectedWords = 256;
constexpr std::size_t kMaxProtectedWordBytes = 256;

// The request held by a parsed JSON value: an object with exactly the five known members (the
// last optional), each of its exact type; anything else gives nothing.
std::optional<ProofreadingRequest> decode_request(const json::Value& value);
// The request in one JSON text, only whitespace around it.
std::optional<ProofreadingRequest> read_request(std::string_view bytes);

// The limits every request must meet before it is checked; the first failure in the order
// text size, NUL, identities, protected words.
Status validate(const ProofreadingRequest& request);

// The compact line the server hands to the worker (members in declaration order, LF-ended);
// nothing when a string cannot be written.
std::optional<std::string> encode_request(const ProofreadingRequest& request);

}  // namespace gareum_proofread

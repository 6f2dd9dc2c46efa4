// Compact JSON output.
#include "json_write.h"

#include "json.h"

namespace gareum_assist::json {

// Appends JSON pieces to the caller's string; the caller writes the braces and passes first for an
// object's opening key, which takes no comma.
void append_string(std::string& out, std::string_view text) {
  gareum::json::append_string(out, text);
}

void append_number(std::string& out, std::uint64_t value) {
  out += std::to_string(value);
}

void append_key(std::string& out, std::string_view key, bool first) {
  if (!first)
    out.push_back(',');
  append_string(out, key);
  out.push_back(':');
}

}  // namespace gareum_assist::json

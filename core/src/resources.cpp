// Unpacking of embedded tables.
#include "resources.h"

#include <zlib.h>

#include "fault.h"
#include "unicode.h"

namespace gareum::resources {
namespace {

[[noreturn]] void fail(const std::string& error) {
  throw EngineFault("embedded resource is valid gzip UTF-8: " + error);
}

}  // namespace

std::string gunzip(std::string_view bytes) {
  z_stream stream{};
  // 15 + 16: a gzip header is required, not a raw zlib one.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) fail("inflate could not start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[32 * 1024];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      std::string error = stream.msg ? stream.msg : status == Z_BUF_ERROR ? "truncated data" : "inflate failed";
      inflateEnd(&stream);
      fail(error);
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (!unicode::valid_utf8(out)) fail("invalid UTF-8");
  return out;
}

std::vector<std::string_view> read_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace gareum::resources

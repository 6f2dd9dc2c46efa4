// The hanja readings table: its reader and the embedded copy built once per process.
#include "hanja.h"

#include <optional>

#include "resources.h"
#include "table_rows.h"
#include "unicode.h"

GAREUM_EMBEDDED(hanja_tsv_gz)

namespace gareum::hanja {
namespace {

// The characters of a field, each as its own text; ill-formed bytes are dropped.
std::vector<std::string> characters(std::string_view field) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < field.size()) {
    std::size_t start = pos;
    char32_t c = unicode::next(field, pos);
    std::string_view piece = field.substr(start, pos - start);
    if (c == unicode::kReplacement && !unicode::valid_utf8(piece))
      continue;
    out.emplace_back(piece);
  }
  return out;
}

// The one character a field holds, or nothing when it holds none, several or ill-formed bytes.
std::optional<char32_t> single_character(std::string_view field) {
  if (field.empty() || !unicode::valid_utf8(field))
    return std::nullopt;
  std::size_t pos = 0;
  char32_t c = unicode::next(field, pos);
  if (pos != field.size())
    return std::nullopt;
  return c;
}

resources::Lazy<Table> embedded_table;

}  // namespace

Table parse(std::string_view text) {
  Table table;
  rows::read(text, [&](const std::vector<std::string_view>& fields) -> std::optional<std::string> {
    if (fields.size() < 3)
      return std::nullopt;
    if (std::optional<char32_t> syllable = single_character(fields[0]))
      table[*syllable] = Entry{characters(fields[1]), characters(fields[2])};
    return std::nullopt;
  });
  return table;
}

std::shared_ptr<const Table> build(std::string_view gzip_bytes) {
  return std::make_shared<const Table>(parse(resources::gunzip(gzip_bytes)));
}

std::vector<std::string> hanja(char32_t syllable, bool extended) {
  const Table& table = *embedded_table.get([] { return build(embedded_hanja_tsv_gz()); });
  auto found = table.find(syllable);
  if (found == table.end())
    return {};
  std::vector<std::string> out = found->second.common;
  if (extended)
    out.insert(out.end(), found->second.extended.begin(), found->second.extended.end());
  return out;
}

}  // namespace gareum::hanja

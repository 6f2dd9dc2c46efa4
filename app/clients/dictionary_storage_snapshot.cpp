// Dictionary storage: a snapshot of the five files as the JSON text of a backup file.
#include <nlohmann/json.hpp>

#include "clients/dictionary_storage.h"
#include "clients/dictionary_text.h"

namespace gareum::app {
namespace {

using nlohmann::json;
using Error = DictionaryStorage::Error;

// Turns a snapshot into compact JSON text and back, with each file's bytes held as Base64 so that
// any content fits in a JSON string. Encoding writes the format number, the creation time and a
// "files" object. Decoding checks the shape of those three members and the Base64, while the
// accepted format number, names and sizes are left to the check made before installing. A failed
// step yields an error and no partial snapshot.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes. "Hi" is 0x48 0x69, the
// group is 0x486900, the indexes 18, 6 and 36 give "SGk", and "=" fills the place of the absent
// third byte.
std::string base64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended and setting the
    // higher bits of the group.
    std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (at + 1 < bytes.size())
      group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size())
      group |= static_cast<unsigned char>(bytes[at + 2]);
    text += kBase64[(group >> 18) & 63];
    text += kBase64[(group >> 12) & 63];
    text += at + 1 < bytes.size() ? kBase64[(group >> 6) & 63] : '=';
    text += at + 2 < bytes.size() ? kBase64[group & 63] : '=';
  }
  return text;
}

// Strict reading: whole groups of four, "=" only as the fill at the end.
std::optional<std::string> unbase64(std::string_view text) {
  if (text.size() % 4 != 0)
    return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    int fill = 0;
    // Fill is looked for in the last group alone. An "=" anywhere else goes through the alphabet
    // lookup and fails there, as do spaces and line breaks.
    if (at + 4 == text.size() && text[at + 3] == '=')
      fill = text[at + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int i = 0; i < 4; ++i) {
      std::size_t value = 0;
      if (i < 4 - fill) {
        value = kBase64.find(text[at + static_cast<std::size_t>(i)]);
        if (value == std::string_view::npos)
          return std::nullopt;
      }
      // Fill places shift in zero bits, so the group is 24 bits wide in every case and the byte
      // positions below stay the same.
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes += static_cast<char>((group >> 16) & 0xFF);
    // "SGk=" has a fill of 1 and gives two bytes; a fill of 2 gives one.
    if (fill < 2)
      bytes += static_cast<char>((group >> 8) & 0xFF);
    if (fill < 1)
      bytes += static_cast<char>(group & 0xFF);
  }
  return bytes;
}

}  // namespace

std::string DictionaryStorage::encodeSnapshot(const Snapshot& snapshot) {
  // Starts as an object so that an empty snapshot is written as {} and not as null, which
  // decodeSnapshot would refuse.
  json files = json::object();
  for (const auto& [name, bytes] : snapshot.files)
    files[name] = base64(bytes);
  json object = {{"format", snapshot.format},
                 {"created", dictionary_text::sinceReference(snapshot.created)},
                 {"files", std::move(files)}};
  // With the replace handler, a file name that is not valid UTF-8 does not make dump throw.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

DictionaryStorage::Outcome<DictionaryStorage::Snapshot> DictionaryStorage::decodeSnapshot(
    std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    return Error(std::string("backup: ") + error.what());
  }
  auto missing = [](std::string_view member) {
    return Error("backup: missing or wrong member \"" + std::string(member) + "\"");
  };
  if (!document.is_object())
    return Error("backup: not a JSON object");
  auto format = document.find("format");
  auto created = document.find("created");
  auto files = document.find("files");
  // An integer is required, so 1.0 is refused. A 2 is decoded here and refused later by check.
  if (format == document.end() || !format->is_number_integer())
    return missing("format");
  if (created == document.end() || !created->is_number())
    return missing("created");
  if (files == document.end() || !files->is_object())
    return missing("files");
  Snapshot snapshot;
  snapshot.format = format->get<std::int64_t>();
  snapshot.created = dictionary_text::fromReference(created->get<double>());
  for (const auto& [name, value] : files->items()) {
    // A value that is not a string takes the same error path as bad Base64.
    std::optional<std::string> bytes = value.is_string() ? unbase64(value.get<std::string>()) : std::nullopt;
    if (!bytes)
      return Error("backup: the contents of \"" + name + "\" are not Base64");
    snapshot.files[name] = std::move(*bytes);
  }
  return snapshot;
}

}  // namespace gareum::app

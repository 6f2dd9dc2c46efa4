// Phrase normalisation, phrase ids, the character classes and the cut test of completion.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gareum_assist {

constexpr std::size_t kMaxTextBytes = 4096;
constexpr std::size_t kMinPhraseChars = 2;
constexpr std::size_t kMaxPhraseChars = 256;

// The canonical form of a phrase (NFC, single spaces, 2 to 256 characters), or nothing when
// the text is refused ("invalid_text").
std::optional<std::string> normalize(std::string_view text);

// SHA-256 of the phrase's UTF-8 bytes as 64 lower-case hexadecimal digits.
std::string phrase_id(std::string_view phrase);

bool is_refused(char32_t c);
bool is_whitespace(char32_t c);
bool is_extend(char32_t c);
bool is_word(char32_t c);

// Whether a completion may cut `text` at byte offset `offset` (on a character boundary).
bool is_boundary(std::string_view text, std::size_t offset);

// NFC composition and the full lower-case mapping.
std::string compose(std::string_view text);
std::string lower(std::string_view text);
// Whether lower() certainly returns the text as it is (ASCII without capitals, caseless scripts).
bool lower_is_identity(std::string_view text);
inline std::string fold(std::string_view text) {
  return lower(compose(text));
}

// The scalar value that ends at byte offset `offset` (> 0); `offset` moves to its start.
char32_t previous(std::string_view text, std::size_t& offset);

}  // namespace gareum_assist

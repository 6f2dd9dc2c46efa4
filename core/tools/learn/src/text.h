// The text of documents: the word classifier, the transcript and AI-origin tests, and the words
// counted in a document.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace gareum_learn::text {

// The full Unicode lower-case mapping.
std::string lower(std::string_view text);

enum class WordKind { English = 0, Korean = 1, Other = 2 };

// English: 3 to 24 ASCII letters; Korean: 2 to 24 Hangul syllables typed with at least 5 keys;
// everything else Other.
WordKind kind(std::string_view word);

// At least half of the first 8 non-empty lines are JSON objects with a key of a chat record.
bool is_transcript(std::string_view text);

// The text holds a request of the AI writing tool.
bool is_ai_origin(std::string_view text);

// The most distinct words a document contributes: a long document gives its most frequent words,
// so that a source's evidence stays within what its observation file can hold.
inline constexpr std::size_t kMaxDocumentWords = 256;

// The words of a valid UTF-8 document and how often each occurs, skipping code, markup, tables,
// quotes, headings, shell lines and every line that looks private; at most kMaxDocumentWords of
// them, the most frequent first and, among equally frequent ones, those that occur first.
std::map<std::string, std::uint32_t> words(std::string_view text);

}  // namespace gareum_learn::text

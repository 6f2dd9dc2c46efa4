// The built-in word lists of the lexicon, in their given order.
#pragma once

#include <span>
#include <string_view>

namespace gareum::detector::vocabulary {

// Gives the detector's word lists as read-only views: a span is a pointer and a length over string
// views, so copying one copies no words and owns none. The declarations reserve no storage, and
// the arrays behind them must outlive every use.
extern const std::span<const std::string_view> particles;            // 20
extern const std::span<const std::string_view> particle_nouns;       // 96
extern const std::span<const std::string_view> verbal_nouns;         // 47
extern const std::span<const std::string_view> hada_endings;         // 20
extern const std::span<const std::string_view> endings;              // 68
extern const std::span<const std::string_view> long_particle_forms;  // 처럼 and 44 more
extern const std::span<const std::string_view> counters;             // 83
extern const std::span<const std::string_view> further_counters;     // 39
extern const std::span<const std::string_view> counter_suffixes;     // 23
extern const std::span<const std::string_view> letter_nouns;         // 15
extern const std::span<const std::string_view> context_korean;       // 14
extern const std::span<const std::string_view> chat;                 // 9
extern const std::span<const std::string_view> developer_terms;      // 63
extern const std::span<const std::string_view> tail_heads;           // 77
extern const std::span<const std::string_view> technical_words;      // 17
extern const std::span<const std::string_view> english_suffixes;     // s es ed ing ly
// The repeat counts twice in the span's size but once in a set: 359 entries give 358 distinct
// words, so a check that compares the two sizes must allow for the difference of one.
extern const std::span<const std::string_view> core_korean;          // 359, one repeat

}  // namespace gareum::detector::vocabulary

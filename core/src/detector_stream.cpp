// Streaming decision: the whole-word default refined at every key of the word being typed.
#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

constexpr std::string_view kPiecesRefined = "구두점 안 한국어 단어 정제";

// The text cut at every piece separator, empty pieces included, and the separators in order.
struct Cut {
  std::vector<std::string_view> pieces;
  std::string separators;
};

Cut cut(std::string_view text) {
  Cut result;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (is_piece_separator(static_cast<unsigned char>(text[i]))) {
      result.pieces.push_back(text.substr(start, i - start));
      result.separators.push_back(text[i]);
      start = i + 1;
    }
  result.pieces.push_back(text.substr(start));
  return result;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] Decision Detector::decide_streaming(std::string_view raw,
                                                 std::string_view keys,
                                                 std::string_view context,
                                                 Hint hint,
                                                 const LineRecord& line,
                                                 Hint last_reading) const {
  if (unicode::utf16_length(raw) != unicode::utf16_length(keys))
    keys = raw;
  Decision current = decide_default(raw, keys, hint, true);
  // The word's learned entry, looked up once for every refinement below.
  const prefs::Lookup learned = preferences_->try_get(raw, keys, context);

  if (raw == keys && any_of(raw, is_piece_separator) && !any_of(raw, is_path_character) &&
      !learned.undecided) {
    Cut typed = cut(raw);
    Cut shown = cut(current.text);
    if (typed.pieces.size() == shown.pieces.size() && typed.separators == shown.separators) {
      Hint running = hint;
      Confidence confidence = current.confidence;
      bool changed = false;
      std::string output;
      for (std::size_t i = 0; i < typed.pieces.size(); ++i) {
        std::string_view piece = typed.pieces[i];
        std::string text(shown.pieces[i]);
        if (!piece.empty() && piece == shown.pieces[i]) {
          Decision d = decide_default(piece, piece, running, true);
          if (d.text == piece) {
            Decision r = refine_commit(piece, piece, context, running, std::move(d));
            if (r.text != piece) {
              text = std::move(r.text);
              confidence = lowest(confidence, r.confidence);
              changed = true;
            }
          }
        }
        if (has_ascii_letter(text) || has_syllable(text))
          running = hint_of(language_of(text));
        output += text;
        if (i < typed.separators.size())
          output.push_back(typed.separators[i]);
      }
      if (changed)
        current = Decision(std::move(output), std::string(raw), true, kPiecesRefined, confidence);
    }
  }

  Hint effective = hint != Hint::none ? hint : line.language;
  internal::refine_partial(*this, raw, keys, context, last_reading, effective == Hint::english, current,
                           &learned);
  internal::refine_commit(*this, raw, keys, context, hint, current, &learned);
  internal::refine_transposed(*this, raw, keys, current);
  if (raw == keys && all_of(raw, [](char32_t c) { return c < 0x80; }))
    internal::refine_usage(*this, raw, keys, context, hint, line, current, &learned);

  // An English word whose learned Korean reading is jamo keeps its English: asked only when such an
  // entry was found.
  if (learned.found && learned.korean && raw == keys && !raw.empty() && all_of(raw, ascii_letter) &&
      !current.korean && (shared_->known_english(raw) || developer(*shared_, raw))) {
    std::string reading = composed(keys);
    if (has_lone_jamo(reading) && !is_korean_chat(reading, raw, keys))
      return current;
  }
  internal::apply_preferences(*preferences_, raw, keys, context, current, &learned);
  return current;
}

}  // namespace gareum::detector

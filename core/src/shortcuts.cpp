// The system's text-replacement shortcuts: registering them and reading a typed word through them.
#include "shortcuts.h"

#include <algorithm>
#include <mutex>

#include "hangul.h"
#include "unicode.h"

namespace gareum::shortcuts {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_ascii_alphanumeric(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9');
}

// At least one letter is required, so "2nd" qualifies while "123" does not. A space or punctuation
// mark anywhere disqualifies the text.
bool typed_shortcut(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_ascii_alphanumeric) &&
         std::any_of(text.begin(), text.end(), is_ascii_letter);
}

// Accepts syllables and compatibility jamo, so an abbreviation of bare consonants counts. An empty
// text would pass, but set() drops those first.
bool hangul_shortcut(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    if (!hangul::is_syllable(c) && !(c >= 0x3131 && c <= 0x318E))
      return false;
  }
  return true;
}

}  // namespace

// Both sets are built before the lock is taken, so readers wait only for the comparison and the
// move. A text mixing Hangul with Latin letters enters neither set.
void Shortcuts::set(const std::vector<std::string>& shortcuts) {
  exceptions::TextSet typed;
  exceptions::TextSet hangul;
  for (const std::string& shortcut : shortcuts) {
    std::string_view text = exceptions::trim_space(shortcut);
    if (text.empty())
      continue;
    if (typed_shortcut(text))
      typed.insert(unicode::ascii_lower(text));
    else if (hangul_shortcut(text))
      hangul.emplace(text);
  }

  std::unique_lock lock(mutex_);
  if (typed == lists_.typed && hangul == lists_.hangul)
    return;
  lists_.typed = std::move(typed);
  lists_.hangul = std::move(hangul);
  ++lists_.version;
}

std::optional<bool> Shortcuts::reading(std::string_view raw, std::string_view keys) const {
  std::shared_lock lock(mutex_);
  if (lists_.typed.empty() && lists_.hangul.empty())
    return std::nullopt;
  // Lower-cased like the stored entries, so "OMW" finds "omw".
  std::string_view typed_text = exceptions::trim_edges(raw);
  bool typed_hit = !typed_text.empty() && lists_.typed.contains(unicode::lower_str(typed_text));
  std::string_view key_text = exceptions::trim_edges(keys);
  // The keys are composed into Hangul before the lookup, a step skipped when no Hangul shortcut
  // exists.
  bool hangul_hit =
      !lists_.hangul.empty() && !key_text.empty() && lists_.hangul.contains(hangul::compose(key_text));
  // Equal flags mean no hit or a hit in both sets, and neither picks a language. Otherwise exactly
  // one is set, so hangul_hit alone is the answer.
  if (typed_hit == hangul_hit)
    return std::nullopt;
  return hangul_hit;
}

std::uint32_t Shortcuts::version() const {
  std::shared_lock lock(mutex_);
  return lists_.version;
}

}  // namespace gareum::shortcuts

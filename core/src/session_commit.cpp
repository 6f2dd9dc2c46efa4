// The commit of the word in progress and the look-back at the words committed just before it.
#include <utility>

#include "composition_text.h"
#include "hangul.h"
#include "session.h"
#include "unicode.h"

namespace gareum::session {

namespace {

using composition::Line;
using detector::Confidence;
using detector::Decision;
using namespace composition::text;

// Caps the earlier words one look-back may rewrite. A stepped-over word raises the running limit
// by one, so it does not use up a rewrite.
constexpr std::size_t kMaxRewrites = 3;
constexpr double kLookBackMargin = 2.0;

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] Response Session::commit(bool with_space, bool handled) {
  // With nothing in composition, a space leaves the line's state alone, while a commit without one
  // drops the composition, the line and its remembered words.
  if (!is_composing()) {
    if (!with_space) {
      composition_.clear();
      reset_line();
      forget_line_words();
    }
    return Response{};
  }

  auto [text, decision] = text_now();
  prefs::WordPreferences& preferences = *detector().preferences();
  // Read before accept_commit, so that comparing it with the version afterwards shows whether this
  // commit taught the preferences anything.
  const std::uint32_t start = preferences.version();
  // The snapshot has to be taken while the word is still in the composition, because both branches
  // below clear or accept it. A commit without a space, or in strict mode, drops the older
  // snapshot.
  if (with_space && !strict_) {
    space_snapshot_ = SpaceSnapshot{composition_.snapshot(), has_syllable(text)};
  } else {
    space_snapshot_.reset();
  }
  // The language the line carries on with. A text that shows none keeps the line's present
  // language, which must be read before the composition changes; without a space the line starts
  // blank.
  Line after;
  if (with_space) {
    after.language = line_language(text);
    if (!after.language)
      after.language = composition_.line().language;
  }

  Response response;
  composition::Accepted accepted;
  if (fixed_hangul()) {
    forget_line_words();
    composition_.clear();
    composition_.reset_context(text, with_space);
    composition_.set_line(after);
  } else {
    const std::string& number = composition_.number_before();
    if (automatic() && (with_space || line_end_) && decision) {
      RecentWord word;
      // The number typed before the word is joined to all three forms, and number_before keeps its
      // length so look_back can strip it: with "12" and raw "abc", raw becomes "12abc" and its
      // first two bytes are cut off again there.
      word.raw = number + composition_.raw();
      word.keys = number + composition_.keys();
      word.text = number + text;
      word.context = composition_.context_key();
      word.number_before = number;
      word.korean = decision->korean;
      // A settled word is one that later look-backs may not change, and it also ends their walk.
      word.settled = composition_.forced() || decision->confidence >= Confidence::Personal ||
                     (last_passed_ && !opening_mark(*last_passed_));
      word.before =
          composition_.previous_language() ? composition_.previous_language() : composition_.caret_language();
      last_passed_.reset();
      // Runs before the push, so recent_ holds only earlier words and the new one cannot be
      // compared with itself. The word is moved into the list only afterwards.
      response.lookback = look_back(word, *decision);
      recent_.push_back(std::move(word));
      if (recent_.size() > kMaxRecent)
        recent_.erase(recent_.begin());
    }
    // Comes after look_back, so a commit at the line's end can still rewrite the words before it.
    if (!with_space)
      forget_line_words();
    // Kept only when there is a second, different reading to offer. The fields are copied before
    // accept_commit changes the composition.
    if (decision && with_space && !decision->alternative.empty() && decision->alternative != decision->text) {
      last_committed_ = CommittedWord{composition_.raw(),
                                      composition_.keys(),
                                      decision->text,
                                      decision->alternative,
                                      composition_.context_key(),
                                      false,
                                      0,
                                      decision->korean};
    } else {
      last_committed_.reset();
    }
    accepted = composition_.accept_commit(with_space);
    composition_.set_line(after);
  }

  const std::uint32_t end = preferences.version();
  // correction_ is touched only when the preferences moved: it takes the decision's language if a
  // selection was accepted, and is emptied otherwise.
  if (end != start)
    correction_ = accepted.selection && decision ? std::optional<bool>(decision->korean) : std::nullopt;
  if (accepted.selection || accepted.held) {
    if (space_snapshot_)
      space_snapshot_->word.learned = true;
    if (last_committed_) {
      last_committed_->learned = true;
      last_committed_->learned_version = end;
    }
  }
  // Moved only here, since the recent word, the context and the line language were all built from
  // this text.
  response.commit = std::move(text);
  response.handled = handled;
  response.learned = end != start;
  return response;
}

// Walks back from the newest earlier word, reading words again in the language of the one just
// committed. recent_ is not changed until every check has passed, so an empty result leaves it as
// it was.
std::optional<Reconversion> Session::look_back(const RecentWord& word, const Decision& decision) {
  if (!lookback_ || strict_)
    return std::nullopt;
  if (word.korean && switch_meaning_ == SwitchKind::hybrid && automatic() && !hybrid_korean_)
    return std::nullopt;
  const shortcuts::Shortcuts& shortcuts = *composition_.shortcuts();
  // reading() returns an optional, so a shortcut hit of either language stops here, even one whose
  // value is false.
  if (decision.confidence == Confidence::Uncertain || recent_.empty() ||
      shortcuts.reading(word.raw, word.keys))
    return std::nullopt;
  const detector::Detector& detector = composition_.detector();
  if (word.korean) {
    if (!has_syllable(word.text) || has_ascii_letter(word.text))
      return std::nullopt;
    // A Korean word known only by its pattern needs one of three anchors before it may change its
    // neighbours. They are measured without the leading number.
    if (decision.confidence == Confidence::Pattern) {
      std::string_view raw = std::string_view(word.raw).substr(word.number_before.size());
      std::string_view keys = std::string_view(word.keys).substr(word.number_before.size());
      bool anchored = detector.korean_margin(raw, keys) >= kLookBackMargin ||
                      (composition_.context_decoding() && detector.streaming_korean_anchor(raw, keys)) ||
                      detector.agreed_korean_anchor(raw, keys);
      if (!anchored)
        return std::nullopt;
    }
  } else if (decision.confidence == Confidence::Pattern || word.text != word.raw) {
    // An English word needs more than a pattern, and must have been committed exactly as typed.
    return std::nullopt;
  }

  // One entry per word walked over. With jump set, the word keeps its own text and only bridges
  // the gap to the word behind it.
  struct Replacement {
    std::size_t index;
    std::string text;
    bool jump;
  };
  std::vector<Replacement> replacements;
  std::size_t limit = kMaxRewrites;
  // The text to the right of the word being examined. It becomes the rewritten text after each
  // step, so the next older word is judged against the new neighbour.
  std::string next = word.text;
  bool jumped = false;
  const prefs::WordPreferences& preferences = *detector.preferences();
  const exceptions::Exceptions& exceptions = *composition_.exceptions();
  for (std::size_t i = recent_.size(); i-- > 0;) {
    const RecentWord& earlier = recent_[i];
    if (replacements.size() >= limit)
      break;
    // One one-syllable Korean word after an English one may be stepped over.
    if (word.korean && earlier.korean && replacements.empty() && i != 0 && !earlier.settled &&
        earlier.before == false && earlier.number_before.empty() && characters(earlier.text) == 1 &&
        !jumped) {
      // With an English word, then a one-syllable Korean one, then this Korean word, the middle
      // one is passed over and the walk goes on to the English one. The i != 0 test ensures there
      // is a word behind it.
      replacements.push_back({i, earlier.text, true});
      limit = kMaxRewrites + 1;
      jumped = true;
      continue;
    }
    // Each failed test breaks instead of skipping, so the entries form an unbroken run ending at
    // the newest word, which one replacement of the line's tail can cover.
    if (earlier.settled || earlier.korean == word.korean || shortcuts.reading(earlier.raw, earlier.keys))
      break;
    prefs::Lookup learned = preferences.try_get(earlier.raw, earlier.keys, earlier.context.value());
    if (learned.found || learned.undecided)
      break;
    if (exceptions.lookup(earlier.raw, earlier.keys) != exceptions::Verdict::none)
      break;
    std::optional<std::string> text =
        word.korean ? detector.reconsider_korean(earlier.raw, earlier.keys, earlier.context.value())
                    : detector.reconsider_english(earlier.raw, earlier.keys, earlier.text, next,
                                                  !earlier.before.has_value());
    if (!text)
      break;
    // Copied before the move on the next line empties the string.
    next = *text;
    replacements.push_back({i, std::move(*text), false});
  }

  // A run holding nothing but the stepped-over word changes nothing, so only true rewrites count.
  // The pointer is used only when there is exactly one.
  std::size_t rewritten = 0;
  const Replacement* only = nullptr;
  for (const Replacement& replacement : replacements)
    if (!replacement.jump) {
      ++rewritten;
      only = &replacement;
    }
  if (rewritten == 0)
    return std::nullopt;
  if (word.korean && rewritten == 1) {
    const RecentWord& earlier = recent_[only->index];
    if (earlier.before == false && detector.english_collision(earlier.raw))
      return std::nullopt;
  }

  // Entries were added from newest to oldest, so the last holds the smallest index.
  const std::size_t first = replacements.back().index;
  Reconversion pair;
  // The old text has to be joined before the loop below overwrites recent_. For words "a" and "b"
  // and number "12" it is "a b 12"; the word being committed is in neither string.
  for (std::size_t i = first; i < recent_.size(); ++i)
    pair.old += recent_[i].text + " ";
  pair.old += word.number_before;
  for (Replacement& replacement : replacements) {
    recent_[replacement.index].text = std::move(replacement.text);
    recent_[replacement.index].korean = word.korean;
  }
  for (std::size_t i = first; i < recent_.size(); ++i)
    pair.new_ += recent_[i].text + " ";
  pair.new_ += word.number_before;
  return pair;
}

}  // namespace gareum::session

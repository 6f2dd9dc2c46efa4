// The replay: each sentence typed into its own session while a stand-in host keeps the line.
#include "replay.h"

#include <chrono>

#include "autocorrect.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::prompt_replay {
namespace {

using Clock = std::chrono::steady_clock;
using session::Key;

// (seconds + nanoseconds / 10^9) × 10^6; a clock that went back gives 0.
double microseconds(Clock::time_point start, Clock::time_point end) {
  if (end < start)
    return 0.0;
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
  // Splitting whole seconds from the rest keeps the fraction exact before scaling: 1500 ns is 0 s
  // and 1500 ns, which gives 1.5.
  auto seconds = elapsed / 1000000000;
  auto nanoseconds = elapsed % 1000000000;
  return (static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9) * 1e6;
}

// Returns a view into `text`, so the caller's string must outlive it. `end` moves past each
// character that is not white space, so "ab \t" gives "ab" and text of white space alone gives an
// empty view.
std::string_view trim_trailing_white_space(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!autocorrect::is_white_space(unicode::next(text, pos)))
      end = pos;
  }
  return text.substr(0, end);
}

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0)
      out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

struct Line {
  std::string text;

  // The look-back edit must come first: it matches the end of the line as it stood before this
  // response, and an appended commit would hide that end.
  void apply(const session::Response& response) {
    apply_lookback(text, response);
    text.append(response.commit);
  }
};

}  // namespace

void apply_lookback(std::string& line, const session::Response& response) {
  if (!response.lookback)
    return;
  const std::string& old = response.lookback->old;
  // This check also keeps the size subtraction below from wrapping around when the line is shorter
  // than `old`.
  if (!line.ends_with(old))
    return;
  line.resize(line.size() - old.size());
  line.append(response.lookback->new_);
}

Document replay_with_trace(const Prompt& prompt,
                           const std::shared_ptr<detector::Detector>& detector,
                           const std::vector<std::string>& keep,
                           const std::vector<std::string>& convert,
                           bool trace) {
  Document document;
  document.id = prompt.id;
  for (std::size_t s = 0; s < prompt.sentences.size(); ++s) {
    const std::vector<std::string>& words = prompt.sentences[s];
    // The session is new for each sentence while the detector is shared by all of them; the lists
    // go in before the first key.
    session::Session session(detector);
    session.set_lookback(true);
    session.composition().exceptions()->set(keep, convert);

    Line line;
    std::vector<std::string> replayed;
    // An index rather than a pointer, because `rows` may reallocate while this sentence adds to
    // it.
    const std::size_t first_row = document.rows.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
      const bool last = i + 1 == words.size();
      WordRecord record;
      record.word = words[i];
      record.keys = hangul::to_keys(record.word);
      // Two contexts are kept: what the line really shows, and the words the prompt asked for.
      // After "한국" came out as "gksrnr", `effective_context` is "gksrnr" and `context` is "한국".
      record.effective_context = std::string(trim_trailing_white_space(line.text));
      record.context = join(replayed);
      record.sentence_index = s;
      record.word_index = i;

      const std::string& keys = record.keys;
      for (std::size_t pos = 0; pos < keys.size();) {
        std::size_t start = pos;
        // `next` moves `pos` past one whole UTF-8 character, so a key is never part of one.
        unicode::next(keys, pos);
        std::string_view character = std::string_view(keys).substr(start, pos - start);
        auto [key, key_char] = session::translate(KeyKind::text, character, character);

        Clock::time_point before = trace ? Clock::now() : Clock::time_point{};
        session::Response response = session.handle(key, key_char);
        if (response.decision)
          record.confidence = std::string(detector::confidence_name(response.decision->confidence));
        if (trace) {
          record.key_latencies.push_back(microseconds(before, Clock::now()));
          record.previews.push_back(response.marked);
        }
        line.apply(response);
        record.word_text.append(response.commit);
        // A key the session does not take is typed by the host, so it joins the line after
        // whatever the response committed.
        if (!response.handled) {
          line.text.append(character);
          record.word_text.append(character);
        }
      }

      Key ending = Key::named(last ? Key::Kind::enter : Key::Kind::space);
      Clock::time_point before = Clock::now();
      session::Response response = session.handle(ending, 0);
      record.commit_latency = microseconds(before, Clock::now());
      line.apply(response);
      record.word_text.append(response.commit);
      // After the last word Enter is sent, and no separator joins the line.
      if (!last && !response.handled)
        line.text.push_back(' ');
      // Taken from the ending key's commit alone, while `word_text` gathers the commits of all the
      // word's keys. The trailing spaces go, so "gksrnr " becomes "gksrnr".
      std::string_view final_text = response.commit;
      while (final_text.ends_with(' '))
        final_text.remove_suffix(1);
      record.final_text = std::string(final_text);

      document.rows.push_back(build_row(std::move(record), trace));
      replayed.push_back(words[i]);
    }
    // Settling waits for the whole sentence, since a later word's look-back may still rewrite an
    // earlier one.
    if (trace)
      settle(line.text, words.size(), std::span<Row>(document.rows).subspan(first_row));
  }
  return document;
}

}  // namespace gareum::prompt_replay

// The terminal host's drawing of the line per key, typing at the end of lines of 80, 2,000 and 20,000
// characters (Hangul and ASCII mixed) on an 80-column terminal: a key should cost the same on each, as
// the drawing looks only at what fits the terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/terminal_host_line.h"
#include "platform/text_buffer.h"

namespace {

namespace platform = gareum::platform;

constexpr int kRoom = 80 - 6 - 1;  // the columns after the prompt "가름> "

std::u16string lineOf(std::int64_t length) {
  const std::u16string words = u"오늘 meeting 자료 ";
  std::u16string text;
  while (static_cast<std::int64_t>(text.size()) < length)
    text += words;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void BM_KeyAtTheEndOfALine(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  platform::TextBuffer buffer;
  buffer.setText(lineOf(length));
  const std::u16string keys = u"가a나b";
  std::size_t typed = 0;
  for (auto _ : state) {
    // A key: one character at the end, then the line drawn with the caret after it.
    buffer.insert(std::u16string(1, keys[typed++ % keys.size()]), platform::Range{platform::notFound, 0});
    const std::int64_t caret = buffer.selection().location;
    platform::DrawnLine drawn = platform::drawCaretLine(buffer, caret, kRoom);
    benchmark::DoNotOptimize(drawn);
    // Back to the length measured, now and then, outside the time taken.
    if (static_cast<std::int64_t>(buffer.text().size()) > length + 64) {
      state.PauseTiming();
      buffer.setText(lineOf(length));
      state.ResumeTiming();
    }
  }
  state.counters["line_characters"] = static_cast<double>(length);
}
BENCHMARK(BM_KeyAtTheEndOfALine)->Arg(80)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

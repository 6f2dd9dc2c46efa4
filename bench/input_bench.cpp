// Per-key time from the key event to the document update (goal: p99 under 200 µs), typing long
// streams of everyday Korean, English and mixed sentences through the input-method controller, the
// key-handling core and the real engine into a simulated document.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../app/input/input_controller.h"
#include "../app/input/input_core.h"
#include "../app/input/mode_id.h"
#include "../app/platform/defaults_fake.h"
#include "../app/platform/input_sources_fake.h"
#include "../app/platform/sim_document_fake.h"
#include "../app/platform/typing_driver_fake.h"
#include "../app/settings/settings.h"
#include "typed_sentences.h"

namespace {

using namespace gareum::app;
namespace platform = gareum::platform;

// The vector is taken by copy, so sorting it leaves the caller's samples in typing order. The
// index is cut down to a whole number: for 1,000 values, 0.99 gives 989.01 and so element 989,
// while 1.0 gives the last one, the maximum.
double percentile(std::vector<double> values, double fraction) {
  // Without this check size() - 1 would wrap around on an empty vector and the index would lie far
  // outside it.
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// A temporary home for the engine's files, removed afterwards.
struct Home {
  std::filesystem::path path;
  Home() {
    // mkdtemp writes the final name over the X's, so it needs a string it can change; path is set
    // only when the folder was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "gareum-input-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
      path = pattern;
  }
  ~Home() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

void BM_TypingThroughTheController(benchmark::State& state) {
  Home home;
  // The earlier store is kept so that the last line can put it back. The inner block ends before
  // that, so the engine, core and server are gone by then.
  std::shared_ptr<platform::Defaults> replaced =
      Settings::replaceDefaults(std::make_shared<platform::FakeDefaults>());
  {
    platform::FakeInputSources sources;
    for (InputMode mode : ModeID::all)
      sources.install(platform::InputSource{ModeID::id(mode), std::string(ModeID::base),
                                            std::string(platform::source_type::keyboardInputMode), "Gareum",
                                            true, true, false});
    Engine engine(home.path.string(), (home.path / "Gareum" / "words.json").string());
    engine.setLookback(true);
    auto core = std::make_shared<InputCore>(engine);
    // The controller factory gets a pointer to this meter, so it is declared before the server and
    // destroyed after it.
    LatencyMeter latency;
    platform::InputMethodServer server(
        "Gareum_Connection", std::string(ModeID::base),
        GareumInputController::factory(ControllerShell::standard(core, &latency, [] { return false; })));
    auto document = std::make_shared<platform::SimDocument>("com.example.editor");
    platform::TypingDriver typing(server, document);
    typing.focus();

    std::vector<double> keys;
    for (auto _ : state) {
      for (const std::string& sentence : gareum::bench::typedSentences()) {
        for (char character : sentence) {
          // Only the typing call lies between the two clock reads; storing the sample does not
          // count towards the key.
          auto start = std::chrono::steady_clock::now();
          typing.type(std::string(1, character));
          auto end = std::chrono::steady_clock::now();
          keys.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        state.PauseTiming();
        // Checked after a whole sentence, so the text may pass 2,000 units by up to one sentence
        // before it is emptied, but does not grow with the number of iterations.
        if (document->text().size() > 2000)
          document->setText(u"");
        state.ResumeTiming();
      }
    }
    state.counters["keys"] = static_cast<double>(keys.size());
    state.counters["key_p50_us"] = percentile(keys, 0.50);
    state.counters["key_p99_us"] = percentile(keys, 0.99);
    state.counters["key_max_us"] = percentile(keys, 1.0);
    typing.blur();
  }
  Settings::replaceDefaults(replaced);
}
BENCHMARK(BM_TypingThroughTheController)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

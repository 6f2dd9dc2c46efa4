// The proofreading tool as a child in serve mode: starting and stopping it, its commands, its replies.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/bundle.h"
#include "platform/main_queue.h"
#include "platform/processes.h"
#include "writing/proofreading.h"

namespace gareum::app {
namespace {

using platform::ChildProcess;

constexpr std::string_view kWriterLabel = "Gareum.proofread.write";
constexpr std::size_t kReadChunk = 64 * 1024;

using Worker = std::weak_ptr<ProofreadingWorker>;

}  // namespace

// The reader of one run, on the global queue: lines and the end go to the main queue tagged with the
// run's generation, and the worker decides there whether they are still wanted.
class ProofreadingReader {
 public:
  static void run(const Worker& worker,
                  const std::shared_ptr<ChildProcess>& child,
                  std::uint64_t generation) {
    std::string buffer;
    std::size_t searched = 0;
    bool over = false;
    while (!over) {
      platform::ReadResult read = child->readSome(ChildProcess::Output::output, kReadChunk);
      if (read.outcome != platform::ReadOutcome::data)
        break;
      buffer += read.bytes;
      std::size_t start = 0;
      for (std::size_t feed; (feed = buffer.find('\n', searched)) != std::string::npos;) {
        if (feed - start > ProofreadingWorker::maxReplyBytes) {
          over = true;
          break;
        }
        post(worker, generation, buffer.substr(start, feed - start));
        start = searched = feed + 1;
      }
      buffer.erase(0, start);
      searched = buffer.size();
      over = over || buffer.size() > ProofreadingWorker::maxReplyBytes;
    }
    // A tool still writing a line too long to take must not block on a pipe nobody reads.
    if (over)
      child->closeOutput(ChildProcess::Output::output);
    platform::mainQueue().async([worker, generation] {
      if (auto held = worker.lock())
        held->ended(generation);
    });
  }

 private:
  static void post(const Worker& worker, std::uint64_t generation, std::string line) {
    platform::mainQueue().async([worker, generation, line = std::move(line)]() mutable {
      if (auto held = worker.lock())
        held->deliver(generation, std::move(line));
    });
  }
};

std::shared_ptr<ProofreadingWorker> ProofreadingWorker::make() {
  return std::shared_ptr<ProofreadingWorker>(new ProofreadingWorker());
}

ProofreadingWorker::ProofreadingWorker()
    : writer_(platform::mainQueue().makeSerialQueue(std::string(kWriterLabel))) {
  platform::ignoreBrokenPipes();
}

ProofreadingWorker::~ProofreadingWorker() {
  // Closing the input ends the tool; nobody waits for it here.
  if (process_)
    writer_->async([child = process_] { child->closeInput(); });
}

void ProofreadingWorker::start() {
  stop();
  const platform::Bundle& bundle = platform::mainBundle();
  const std::filesystem::path tool = bundle.proofreadingTool();
  std::error_code error;
  if (!std::filesystem::is_regular_file(tool, error))
    throw ProofreadingMissing();
  platform::SpawnOptions options;
  options.executable = tool;
  options.arguments = {"--dictionary", bundle.proofreadingData().string(), "--serve", "--rules"};
  options.input = platform::Stream::pipe;
  options.output = platform::Stream::pipe;
  options.error = platform::Stream::null;
  ChildProcess::Spawned spawned = ChildProcess::spawn(options);
  if (!spawned.child)
    throw ProofreadingLaunchFailed(spawned.number, spawned.description());
  process_ = spawned.child;
  platform::mainQueue().globalQueue().async(
      [worker = weak_from_this(), child = process_, generation = generation_] {
        ProofreadingReader::run(worker, child, generation);
      });
}

void ProofreadingWorker::stop() {
  ++generation_;
  if (!process_)
    return;
  std::shared_ptr<ChildProcess> child = std::move(process_);
  // After the commands already queued; the tool ends when it reads the end of its input.
  writer_->async([child] { child->closeInput(); });
  platform::mainQueue().globalQueue().async([child] { child->wait(); });
}

void ProofreadingWorker::check(const ProofreadingRequest& request) {
  std::optional<std::string> encoded = encodeProofreadingRequest(request);
  if (encoded)
    send(R"({"schema_version":1,"command":"check","request":)" + *encoded + "}");
}

void ProofreadingWorker::cancel(std::string_view requestId) {
  nlohmann::json command = {{"schema_version", 1}, {"command", "cancel"}, {"request_id", requestId}};
  try {
    send(command.dump());
  } catch (const nlohmann::json::exception&) {
    // An id that is not UTF-8 is not sent.
  }
}

void ProofreadingWorker::send(const std::string& command) {
  if (!process_ || command.size() >= maxCommandBytes)
    return;
  // A tool that went away makes the write fail with EPIPE; the end of its output reports it.
  writer_->async([child = process_, line = command + "\n"] { child->write(line); });
}

void ProofreadingWorker::deliver(std::uint64_t generation, std::string line) {
  if (generation != generation_ || !receive)
    return;
  auto hook = receive;
  hook(line);
}

void ProofreadingWorker::ended(std::uint64_t generation) {
  if (generation != generation_)
    return;
  stop();
  if (auto hook = failed)
    hook();
}

}  // namespace gareum::app

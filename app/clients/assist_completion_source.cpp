// Completion through the read-only personal-expressions tool, and the store watch.
#include "clients/assist_completion_source.h"

#include <utility>

namespace gareum::app {

// Answers completion requests through a read-only tool client and reports changes of the store
// file. The first complete makes the client, release drops it, and a later complete makes a new
// one. Separately, watch notes the store's modification time before it starts the folder watch,
// and storeTouched compares against that stamp.
AssistCompletionSource::AssistCompletionSource(std::filesystem::path executable, std::filesystem::path store)
    : executable_(std::move(executable)), store_(std::move(store)) {}

AssistCompletionSource::~AssistCompletionSource() {
  if (service_)
    service_->close();
}

void AssistCompletionSource::watch() {
  stamp_ = platform::modificationTime(store_);
  // The folder, not the store: the tool replaces the store through a rename.
  watcher_ = platform::FolderWatch::start(store_.parent_path(),
                                          [this](const std::vector<std::string>&) { storeTouched(); });
}

void AssistCompletionSource::storeTouched() {
  std::optional<double> current = platform::modificationTime(store_);
  // Other files in the folder also trigger the watch. Two absent times compare equal, so a store
  // that is still missing reports nothing.
  if (current == stamp_)
    return;
  stamp_ = current;
  changed();
}

void AssistCompletionSource::complete(const std::string& text, Reply reply) {
  if (!service_)
    service_ = PersonalAssistClient::make(executable_, store_, true);
  json::Value fields = json::Value::object();
  fields["text"] = text;
  service_->send("complete", std::move(fields), [reply = std::move(reply)](const AssistResult& result) {
    const AssistReply* answer = std::get_if<AssistReply>(&result);
    // An error or a refused request gives no answer at all, while an accepted one without
    // completions gives an answer with an empty list.
    if (answer == nullptr || !answer->ok) {
      reply(std::nullopt);
      return;
    }
    CompletionAnswer completion;
    if (answer->completions) {
      for (const AssistCompletion& item : *answer->completions)
        completion.items.push_back({item.id, item.text, item.remainder, item.matched_utf16});
    }
    completion.normalizedOnly = answer->normalized_only.value_or(0);
    reply(completion);
  });
}

void AssistCompletionSource::release() {
  if (service_)
    service_->close();
  // A closed client ignores send, so it must not be kept for the next complete.
  service_.reset();
}

}  // namespace gareum::app

// The application's readers of the tools' replies: personal-expressions reply lines and the learning
// tool's envelope and records.
#include "clients/assist_replies.h"
#include "clients/learning_replies.h"
#include "fuzz.h"

namespace {

using namespace gareum::app;

// Drops the decoded result, so a record that fails to decode is as acceptable as one that
// succeeds.
template <class Record>
void decode(const gareum::json::Value& value) {
  Record::decode(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = gareum::fuzz::text_of(data, size);
  // The reply's own id is passed in because the input carries no separate request to match.
  if (std::optional<AssistReply> reply = AssistReply::decode(text))
    acceptableReply(*reply, reply->request_id);
  LearningEnvelope envelope = readLearningEnvelope(text);
  // Any other alternative of the variant ends the run with no further checks.
  if (const gareum::json::Value* value = std::get_if<gareum::json::Value>(&envelope)) {
    gareum::fuzz::require(value->is_object(), "an accepted envelope is an object");
    // The same object goes to every reader, whichever record it was shaped for, so none of these
    // has to succeed.
    decode<LearningStatus>(*value);
    decode<LearningSources>(*value);
    decode<LearningCandidates>(*value);
    decode<LearningRegistered>(*value);
    decode<LearningPending>(*value);
    decode<LearningRun>(*value);
    gareum::fuzz::require(LearningNothing::decode(*value).has_value(), "nothing decodes from any envelope");
  }
  return 0;
}

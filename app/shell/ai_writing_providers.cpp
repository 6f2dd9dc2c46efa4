// The settings model's provider listing over the AI writing client.
#include "shell/ai_writing_providers.h"

#include <utility>

#include "writing/ai_writing.h"

namespace gareum::app {
namespace {

using Failure = AIProviderClient::Failure;

constexpr std::pair<Failure, AIWritingError> kFailures[] = {
    {Failure::connection, AIWritingError::connection},
    {Failure::invalidReply, AIWritingError::invalidReply},
    {Failure::cancelled, AIWritingError::cancelled},
    {Failure::timeout, AIWritingError::timeout}};

AIWritingError errorOf(Failure failure) {
  for (const auto& [listed, error] : kFailures)
    if (listed == failure)
      return error;
  return AIWritingError::connection;
}

Failure failureOf(AIWritingError error) {
  for (const auto& [failure, listed] : kFailures)
    if (listed == error)
      return failure;
  return Failure::connection;
}

}  // namespace

AIWritingProviders::AIWritingProviders(AIWritingClient& client) : client_(client) {}

void AIWritingProviders::send(std::string_view command,
                              double timeout,
                              std::function<void(Result)> completion) {
  client_.send(command, AIWriting::providerFields(), timeout,
               [completion = std::move(completion)](AIWritingResult result) {
                 if (const auto* error = std::get_if<AIWritingError>(&result))
                   return completion(failureOf(*error));
                 const AIReply& reply = std::get<AIReply>(result);
                 Reply listing{reply.ok, reply.error, {}};
                 for (const AIProviderInfo& info : reply.providers)
                   listing.providers.push_back({info.id, info.label, info.kind, info.cost, info.location,
                                                info.available, info.detail});
                 completion(std::move(listing));
               });
}

std::string AIWritingProviders::message(std::string_view code) {
  return AIWritingClient::message(code);
}

std::string AIWritingProviders::message(Failure failure) {
  return AIWritingClient::message(errorOf(failure));
}

}  // namespace gareum::app

// The rewrite command: checks, prompt, provider call, validation of the proposal.
#include "prompts.h"
#include "service.h"
#include "text.h"
#include "validate.h"

namespace gareum_ai {
namespace {

constexpr std::size_t kMaxTextChars = 4096;
constexpr std::size_t kMaxInstructionChars = 1024;
constexpr std::size_t kReplyAction = 6;

}  // namespace

Reply Service::rewrite(const Request& request) const {
  std::optional<std::size_t> action = prompts::action_index(request.action);
  if (!action)
    return Reply::error_for(request.request_id, "invalid_request");
  if (text::is_blank(request.text) || text::length(request.text) > kMaxTextChars ||
      text::length(request.instruction) > kMaxInstructionChars) {
    return Reply::error_for(request.request_id, "invalid_text");
  }
  std::string_view whole = request.text;
  std::string_view source = text::trim(whole);
  std::string_view leading = whole.substr(0, static_cast<std::size_t>(source.data() - whole.data()));
  std::string_view trailing = whole.substr(leading.size() + source.size());

  auto resolved = resolve(request);
  if (auto* code = std::get_if<std::string>(&resolved))
    return Reply::error_for(request.request_id, *code);
  const providers::Provider& provider = std::get<providers::Provider>(resolved);
  auto started = std::chrono::steady_clock::now();

  std::string user = prompts::task_message(prompts::action_instruction(*action, request.instruction), source);
  Completed completed =
      complete(provider, prompts::REWRITE_SYSTEM_PROMPT, user, time_limit(request.deadline_ms));

  Reply reply;
  if (auto* failure = std::get_if<providers::Failure>(&completed.outcome)) {
    reply = Reply::error_for(request.request_id, providers::failure_code(*failure));
  } else {
    const auto& completion = std::get<providers::Completion>(completed.outcome);
    auto checked = validate::finish(*action, source, completion.text);
    if (auto* refused = std::get_if<validate::Refused>(&checked)) {
      reply = Reply::error_for(request.request_id, refused->code);
    } else {
      auto& accepted = std::get<validate::Accepted>(checked);
      reply = Reply::ok_for(request.request_id);
      reply.proposal = *action == kReplyAction
                           ? accepted.proposal
                           : std::string(leading) + accepted.proposal + std::string(trailing);
      reply.flags = std::move(accepted.flags);
      reply.model_id = completion.model;
    }
  }
  fill_provider_fields(reply, provider, started, completed.flags);
  return reply;
}

}  // namespace gareum_ai

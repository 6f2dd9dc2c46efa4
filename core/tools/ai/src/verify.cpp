// The verify_language command: which reading of one key sequence the user meant.
#include "prompts.h"
#include "service.h"
#include "text.h"
#include "validate.h"

namespace gareum_ai {
namespace {

// Asks a provider whether a key sequence was meant as its raw or its Hangul reading. The texts are
// checked first, then a provider is resolved, called and its answer parsed into a verdict.
// Failures before a provider is chosen return a bare error; later results, good or bad, also carry
// the provider fields.
constexpr std::size_t kMaxReadingChars = 64;
constexpr std::size_t kMaxContextChars = 512;

}  // namespace

Reply Service::verify(const Request& request) const {
  std::string_view raw = text::trim(request.raw);
  std::string_view hangul = text::trim(request.hangul);
  // Both readings are required and measured after trimming. The context may be empty and is
  // measured as it came.
  if (raw.empty() || hangul.empty() || text::length(raw) > kMaxReadingChars ||
      text::length(hangul) > kMaxReadingChars || text::length(request.context) > kMaxContextChars) {
    return Reply::error_for(request.request_id, "invalid_text");
  }
  auto resolved = resolve(request);
  if (auto* code = std::get_if<std::string>(&resolved))
    return Reply::error_for(request.request_id, *code);
  // This refers into `resolved`, which must live until the reply is filled.
  const providers::Provider& provider = std::get<providers::Provider>(resolved);
  // The clock starts after resolve(), so probing local servers is not part of the reported time.
  auto started = std::chrono::steady_clock::now();

  std::string user = prompts::verify_message(request.context, raw, hangul);
  Completed completed =
      complete(provider, prompts::VERIFY_SYSTEM_PROMPT, user, time_limit(request.deadline_ms));

  Reply reply;
  if (auto* failure = std::get_if<providers::Failure>(&completed.outcome)) {
    reply = Reply::error_for(request.request_id, providers::failure_code(*failure));
  } else {
    const auto& completion = std::get<providers::Completion>(completed.outcome);
    validate::Verdict verdict = validate::parse_verdict(completion.text);
    if (verdict == validate::Verdict::unclear) {
      // The provider did answer, but an answer that names neither or both languages becomes an
      // error, not a guess.
      reply = Reply::error_for(request.request_id, "unclear");
    } else {
      reply = Reply::ok_for(request.request_id);
      reply.korean = verdict == validate::Verdict::korean;
      reply.model_id = completion.model;
    }
  }
  fill_provider_fields(reply, provider, started, completed.flags);
  return reply;
}

}  // namespace gareum_ai

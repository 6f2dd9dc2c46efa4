// The texts sent to a provider: system prompts, the rewrite actions and the message templates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gareum_ai::prompts {

extern const std::string_view REWRITE_SYSTEM_PROMPT;
extern const std::string_view VERIFY_SYSTEM_PROMPT;
extern const std::string_view DEFAULT_REPLY_INTENT;
extern const std::string_view EMPTY_CUSTOM_INSTRUCTION;
extern const std::string_view NO_CONTEXT;

// The index of a rewrite action ("polish" 0 … "custom" 7), compared exactly.
std::optional<std::size_t> action_index(std::string_view action);
// What the user message asks for after "작업: "; `instruction` is the request's, untrimmed.
std::string action_instruction(std::size_t action, std::string_view instruction);
// The rewrite user message around the trimmed source text.
std::string task_message(std::string_view action_instruction, std::string_view source);
// The language-check user message; every part is trimmed here.
std::string verify_message(std::string_view context, std::string_view raw, std::string_view hangul);

}  // namespace gareum_ai::prompts

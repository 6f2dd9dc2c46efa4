// The failure codes the tool answers with.
#pragma once

#include <string_view>

namespace gareum_assist {

// Lists the reasons a command can fail and turns each into the fixed text used in answers.
enum class Failure {
  invalid_request,
  invalid_text,
  store_unavailable,
  read_only,
  disabled,
  full,
  not_found,
  stale_undo,
};

constexpr std::string_view code(Failure failure) {
  switch (failure) {
    case Failure::invalid_request:
      return "invalid_request";
    case Failure::invalid_text:
      return "invalid_text";
    case Failure::store_unavailable:
      return "store_unavailable";
    case Failure::read_only:
      return "read_only";
    case Failure::disabled:
      return "disabled";
    case Failure::full:
      return "full";
    case Failure::not_found:
      return "not_found";
    case Failure::stale_undo:
      return "stale_undo";
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new enumerator lacks its text.
  return "invalid_request";
}

}  // namespace gareum_assist

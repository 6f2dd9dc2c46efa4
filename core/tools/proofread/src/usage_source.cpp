// Where the checker's usage step gets its findings: the engine's usage rules.
#include "usage_step.h"

namespace gareum_proofread {

// The engine's usage module is not part of this build yet; until it is, no text has usage
// findings and the step leaves every report as the word scan made it.
std::vector<UsageFinding> usage_findings(std::string_view) {
  return {};
}

}  // namespace gareum_proofread

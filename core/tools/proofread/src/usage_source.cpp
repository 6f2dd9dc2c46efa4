// Where the checker's usage step gets its findings: the engine's usage rules and their table.
#include <cstdio>
#include <cstdlib>

#include "fault.h"
#include "usage.h"
#include "usage_step.h"

namespace gareum_proofread {

std::vector<UsageFinding> usage_findings(std::string_view text) {
  std::vector<gareum::usage::Finding> found;
  try {
    found = gareum::usage::check(text);
  } catch (const gareum::EngineFault& fault) {
    // The table is fixed at build time; a broken one is a broken build.
    std::fprintf(stderr, "%s\n", fault.what());
    std::abort();
  }
  std::vector<UsageFinding> out;
  out.reserve(found.size());
  for (gareum::usage::Finding& finding : found) {
    const gareum::usage::Rule& rule = finding.rule();
    out.push_back({std::move(finding.span), std::move(finding.suggestions), rule.id, rule.label, rule.message,
                   rule.basis, finding.start, finding.end});
  }
  return out;
}

}  // namespace gareum_proofread

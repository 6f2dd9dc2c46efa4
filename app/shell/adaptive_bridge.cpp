// The door to the typing-evidence recorder.
#include "shell/adaptive_bridge.h"

#include "clients/adaptive_learning.h"

namespace gareum::app::adaptive {

bool collecting() {
  return AdaptiveLearning::shared()->collecting();
}

void record(const Record& record) {
  AdaptiveEvidence evidence =
      record.kind == "manual_choice"
          ? AdaptiveEvidence::manualChoice(record.keys.value_or(""), record.word.value_or(""))
          : AdaptiveEvidence::metrics(record.words, record.automaticFlips, record.retypes, record.manualChoices);
  AdaptiveLearning::shared()->record(evidence);
}

void newSession() {
  AdaptiveLearning::shared()->newSession();
}

void reload() {
  AdaptiveLearning::shared()->reload();
}

void flushSoon() {
  AdaptiveLearning::shared()->flushSoon();
}

void setRecordingAllowed(std::function<bool()> allowed) {
  AdaptiveLearning::shared()->recordingAllowed = std::move(allowed);
}

void setChanged(std::function<void()> changed) {
  AdaptiveLearning::shared()->changed = std::move(changed);
}

}  // namespace gareum::app::adaptive

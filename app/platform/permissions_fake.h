// Privacy checks for tests: every answer set by the test; installed for the fake's lifetime.
#pragma once

#include "platform/permissions.h"

namespace gareum::platform {

class FakePrivacyChecks final : public PrivacyChecks {
 public:
  FakePrivacyChecks();
  ~FakePrivacyChecks() override;
  FakePrivacyChecks(const FakePrivacyChecks&) = delete;
  FakePrivacyChecks& operator=(const FakePrivacyChecks&) = delete;

  bool accessibilityTrusted() const override { return accessibility_; }
  long listenEventAccess() const override { return listen_; }
  bool screenCaptureAllowed() const override { return screen_; }
  long captureAuthorization(Media media) const override {
    return media == Media::video ? camera_ : microphone_;
  }

  bool accessibility_ = false;
  long listen_ = listenUnknown;
  bool screen_ = false;
  long camera_ = notDetermined;
  long microphone_ = notDetermined;

 private:
  PrivacyChecks* replaced_;
};

}  // namespace gareum::platform

// Privacy permissions as the system reports them, without ever asking the user.
#pragma once

namespace gareum::platform {

class PrivacyChecks {
 public:
  // Listen-event access answers.
  enum ListenAccess : long { listenGranted = 0, listenDenied = 1, listenUnknown = 2 };
  // Capture-device authorization answers; other values may come.
  enum Authorization : long { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };
  enum class Media { video, audio };

  virtual ~PrivacyChecks() = default;
  // Whether the process is trusted to read and drive other applications' interface elements.
  virtual bool accessibilityTrusted() const = 0;
  // Whether the process may listen to keyboard events system-wide.
  virtual long listenEventAccess() const = 0;
  // Whether the process may capture the screen.
  virtual bool screenCaptureAllowed() const = 0;
  // Whether the process may use the camera (video) or the microphone (audio).
  virtual long captureAuthorization(Media media) const = 0;
};

// The checks in force: the machine's own unless others were installed.
PrivacyChecks& privacyChecks();
// Installs `checks`, which the caller keeps alive, and returns the ones they replace; nullptr puts the
// machine's own back.
PrivacyChecks* installPrivacyChecks(PrivacyChecks* checks);

}  // namespace gareum::platform

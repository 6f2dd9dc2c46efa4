// A bundle for tests: folder, Info.plist and localizations set by the test; the main bundle while it lives.
#pragma once

#include "platform/bundle.h"

namespace gareum::platform {

class FakeBundle final : public Bundle {
 public:
  FakeBundle();
  ~FakeBundle() override;
  FakeBundle(const FakeBundle&) = delete;
  FakeBundle& operator=(const FakeBundle&) = delete;

  std::filesystem::path folder() const override { return folder_; }
  const std::optional<PropertyDictionary>& infoDictionary() const override { return info_; }
  std::vector<std::string> localizations() const override { return localizations_; }
  std::vector<std::string> preferredLocalizations() const override { return preferred_localizations_; }

  std::filesystem::path folder_ = "/Applications/Gareum.app";
  // A bundle identifier, as the built bundle has; reset() the optional for a bundle without Info.plist.
  std::optional<PropertyDictionary> info_ =
      PropertyDictionary{{"CFBundleIdentifier", PropertyValue(GAREUM_BUNDLE_ID)}};
  std::vector<std::string> localizations_;
  std::vector<std::string> preferred_localizations_;

 private:
  const Bundle* replaced_;
};

}  // namespace gareum::platform

// Launch at login: the main application's login item, its state in words, and the settings page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/error.h"
#include "platform/login_items.h"

namespace gareum::app::OlgaeLaunchAtLogin {

class Status {
 public:
  enum Case : std::uint8_t { enabled, disabled, requiresApproval, notFound, unsupported };
  static constexpr std::size_t count = 5;

  constexpr Status(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static std::optional<Status> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

 private:
  Case value_;
};

// Why a change failed: the framework's own refusal, or the system's error unchanged.
using Failure = std::variant<OlgaeError, platform::LoginItemError>;
// The message to show for a failure.
std::string description(const Failure& failure);

// Whether the program runs from an application bundle (a folder named *.app).
bool isSupported();
// The login item's state, asked of the system now; unsupported outside a bundle.
Status status();
bool isEnabled();
// Registers (true) or unregisters (false) without looking at the state first; none on success.
std::optional<Failure> set(bool enabled);
void openSystemSettings();
std::string_view caption(Status status);

}  // namespace gareum::app::OlgaeLaunchAtLogin

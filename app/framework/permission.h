// The privacy permissions an application of this kind may need: their titles, symbols and status
// read without prompting, the settings pane of each, and a row that shows one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/node.h"

namespace gareum::app {

class OlgaePermission {
 public:
  enum Case : std::uint8_t { accessibility, inputMonitoring, screenRecording, camera, microphone };
  static constexpr std::size_t count = 5;

  class Status {
   public:
    enum Case : std::uint8_t { granted, denied, notDetermined, unknown };
    static constexpr std::size_t count = 4;

    constexpr Status(Case value) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static std::optional<Status> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view label() const;

   private:
    Case value_;
  };

  constexpr OlgaePermission(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<OlgaePermission, count>& allCases();
  static std::optional<OlgaePermission> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;
  std::string_view title() const;
  std::string_view symbol() const;
  // Read from the system now; never asks the user.
  Status status() const;
  // The privacy pane of the system's settings.
  std::string settingsURL() const;
  void openSystemSettings() const;

 private:
  Case value_;
};

// One permission as a row: a status dot, the title, the status, a reason line and a button that opens
// the settings pane. The row shows what it read when built or last refreshed.
class OlgaePermissionRow {
 public:
  OlgaePermissionRow(OlgaePermission permission, std::string reason);
  OlgaePermissionRow(const OlgaePermissionRow&) = delete;
  OlgaePermissionRow& operator=(const OlgaePermissionRow&) = delete;

  OlgaePermission permission() const { return permission_; }
  // Reads the status again and updates the status text, the dot and the row's label.
  void refresh();
  // The row's view, 520 × 44 points.
  ui::Node& view() { return *view_; }
  // Hands the view over to a parent that places it; the row keeps updating it while the view lives.
  std::unique_ptr<ui::Node> takeView() { return std::move(view_); }

 private:
  OlgaePermission permission_;
  std::unique_ptr<ui::Node> view_;
  ui::Node* row_;
  ui::Node* dot_;
  ui::Node* statusLabel_;
};

}  // namespace gareum::app

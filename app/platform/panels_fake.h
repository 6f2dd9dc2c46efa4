// Panels for tests: every show and hide recorded with the panel's text and frame.
#pragma once

#include "platform/panels.h"

namespace gareum::platform {

class FakePanels final : public Panels {
 public:
  FakePanels();
  ~FakePanels() override;
  FakePanels(const FakePanels&) = delete;
  FakePanels& operator=(const FakePanels&) = delete;

  void show(ui::Node& panel, const ScreenRect& frame) override;
  void hide(ui::Node& panel) override;

  struct Record {
    bool shown;
    std::string text;  // panelText() at the time
    ScreenRect frame;  // zero for a hide
  };
  const std::vector<Record>& history() const { return history_; }

 private:
  Panels* replaced_;
  std::vector<Record> history_;
};

}  // namespace gareum::platform

// The recording panels.
#include "platform/panels_fake.h"

namespace gareum::platform {

FakePanels::FakePanels() : replaced_(installPanels(this)) {}

FakePanels::~FakePanels() {
  installPanels(replaced_);
}

void FakePanels::show(ui::Node& panel, const ScreenRect& frame) {
  history_.push_back({true, panelText(panel), frame});
  Panels::show(panel, frame);
}

void FakePanels::hide(ui::Node& panel) {
  history_.push_back({false, panelText(panel), {}});
  Panels::hide(panel);
}

}  // namespace gareum::platform

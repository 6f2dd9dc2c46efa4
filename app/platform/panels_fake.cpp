// The recording panels.
#include "platform/panels_fake.h"

#include "platform/fake_log.h"

namespace gareum::platform {

FakePanels::FakePanels() : replaced_(installPanels(this)) {}

FakePanels::~FakePanels() {
  installPanels(replaced_);
}

void FakePanels::show(ui::Node& panel, const ScreenRect& frame) {
  record(history_, Record{true, panelText(panel), frame});
  Panels::show(panel, frame);
}

void FakePanels::hide(ui::Node& panel) {
  record(history_, Record{false, panelText(panel), {}});
  Panels::hide(panel);
}

}  // namespace gareum::platform

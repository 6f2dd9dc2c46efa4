// First responders and the key-view loop.
#include "framework/responder.h"

#include <algorithm>

namespace gareum::app {

bool OlgaeResponderWindow::makeFirstResponder(OlgaeResponder* responder) {
  if (responder == first_)
    return true;
  if (first_ != nullptr) {
    if (!first_->resignFirstResponder())
      return false;
    first_ = nullptr;
  }
  if (responder != nullptr && responder->becomeFirstResponder())
    first_ = responder;
  return responder == nullptr || first_ == responder;
}

void OlgaeResponderWindow::addKeyView(OlgaeResponder* responder) {
  keyViews_.push_back(responder);
}

void OlgaeResponderWindow::selectNextKeyView() {
  selectKeyView(1);
}

void OlgaeResponderWindow::selectPreviousKeyView() {
  selectKeyView(-1);
}

void OlgaeResponderWindow::forget(const OlgaeResponder* responder) {
  if (first_ == responder)
    first_ = nullptr;
  keyViews_.erase(std::remove(keyViews_.begin(), keyViews_.end(), responder), keyViews_.end());
}

void OlgaeResponderWindow::selectKeyView(int step) {
  int count = static_cast<int>(keyViews_.size());
  if (count == 0)
    return;
  auto at = std::find(keyViews_.begin(), keyViews_.end(), first_);
  int start = at == keyViews_.end() ? (step > 0 ? -1 : count) : static_cast<int>(at - keyViews_.begin());
  for (int moved = 1; moved <= count; ++moved) {
    int index = ((start + step * moved) % count + count) % count;
    OlgaeResponder* candidate = keyViews_[index];
    if (candidate == first_)
      return;
    if (candidate->acceptsFirstResponder()) {
      makeFirstResponder(candidate);
      return;
    }
  }
}

}  // namespace gareum::app

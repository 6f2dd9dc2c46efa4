// The first-responder model of a window: which control takes the keys, and the loop of key views
// that Tab walks. The framework's own, kept small, until the view tree has one.
#pragma once

#include <vector>

namespace gareum::app {

// Main thread only, as all interface work.
class OlgaeResponder {
 public:
  virtual ~OlgaeResponder() = default;
  virtual bool acceptsFirstResponder() const { return false; }
  // Called when the window makes it the first responder; false refuses.
  virtual bool becomeFirstResponder() { return true; }
  // Called when the window takes first-responder status away; false refuses.
  virtual bool resignFirstResponder() { return true; }
};

class OlgaeResponderWindow {
 public:
  // None: the window itself takes the keys.
  OlgaeResponder* firstResponder() const { return first_; }
  // Asks the current first responder to resign and `responder` (none: the window itself) to
  // become it. False when the current one refuses to resign; when `responder` refuses, the window
  // itself becomes the first responder.
  bool makeFirstResponder(OlgaeResponder* responder);

  // The key-view loop, in the order Tab walks it.
  void addKeyView(OlgaeResponder* responder);
  // Moves to the next (previous) key view after the first responder that accepts the status,
  // round the loop; nothing when there is none.
  void selectNextKeyView();
  void selectPreviousKeyView();

  // Forgets a responder that goes away, without asking it anything.
  void forget(const OlgaeResponder* responder);

 private:
  void selectKeyView(int step);

  OlgaeResponder* first_ = nullptr;
  std::vector<OlgaeResponder*> keyViews_;
};

}  // namespace gareum::app

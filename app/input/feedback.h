// What the input core shows beside the caret: the protocol of the caret-side panel.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text_range.h"

namespace gareum::app {

// Where to show: asked only when the panel actually draws; the caret rectangle in screen coordinates,
// or none when the client gives no position.
using CaretPlace = std::function<std::optional<platform::ScreenRect>()>;

// The caret-side panel. Conformers are shared objects, so the core can hold one weakly
// (std::weak_ptr<Feedback>). Every call comes on the main queue.
class Feedback {
 public:
  virtual ~Feedback() = default;

  // A word and a one-line explanation.
  virtual void showCandidate(const std::string& candidate, const std::string& hint, CaretPlace near) = 0;
  // A one-line message; a message that is not sticky fades.
  virtual void showNotice(const std::string& text, CaretPlace near, bool sticky) = 0;
  // The input-mode badge, briefly.
  virtual void showMode(const std::string& text, CaretPlace near) = 0;
  // A numbered list with the entry at `selected` highlighted.
  virtual void showChoices(const std::vector<std::string>& choices,
                           int selected,
                           const std::string& title,
                           CaretPlace near) = 0;
  // Takes everything away.
  virtual void hide() = 0;
  // A completion proposal; the answer is a token for isShowing(). Without a display of its own a
  // conformer shows the text as a candidate and answers 0.
  virtual int showCompletion(const std::string& text, const std::string& hint, CaretPlace near) {
    showCandidate(text, hint, std::move(near));
    return 0;
  }
  // Whether the proposal with this token is on screen now; token 0 never is.
  virtual bool isShowing(int token) = 0;
};

}  // namespace gareum::app

// The app framework's readers of outside input: a stored key combination and the release feed's reply.
#include "framework/address.h"
#include "framework/key_combo.h"
#include "framework/update_check.h"
#include "fuzz.h"
#include "platform/http.h"

// Uses one input in three ways: as a stored key combination, as the body of an update reply and as
// a version text. The combination must survive a round trip, and its other methods are called only
// to see that they return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view text = fuzz::text_of(data, size);

  if (std::optional<app::OlgaeKeyCombo> combo = app::OlgaeKeyCombo::fromJSON(text)) {
    fuzz::require(app::OlgaeKeyCombo::fromJSON(combo->json()) == combo, "a decoded combination round-trips");
    combo->validationError(app::OlgaeKeyCombo::Scope::inApp);
    combo->display();
    combo->keyEquivalent();
  }

  // The reply is given status 200, so the input is judged as the body of a successful answer.
  platform::HttpResponse reply;
  reply.status = 200;
  reply.body = std::string(text);
  app::OlgaeUpdateCheck::Result result = app::OlgaeUpdateCheck::interpret(reply, "1.4.0-beta.2");
  // Other kinds of result pass unchecked, and so does an outcome without a page.
  if (const auto* outcome = std::get_if<app::OlgaeUpdateCheck::Outcome>(&result))
    fuzz::require(!outcome->page || app::isWebAddress(*outcome->page), "only a web page is offered");
  app::OlgaeUpdateCheck::isNewer(text, "1.4.0");
  return 0;
}

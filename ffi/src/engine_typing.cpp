// The engine's typing operations: keys, commits, mode and layout changes, and their key results.
#include <string_view>

#include "detector.h"
#include "engine.h"
#include "fault.h"

namespace gareum::engine {
namespace {

// Turns typing calls into session operations and the session's responses into key results.
// Operations that yield a key result go through guarded(), which holds the session lock, catches
// faults and gives the pending keys back when one occurs. Plain queries and resets take the same
// lock directly. Because guarded() holds session_mutex_ while the operation runs, an operation
// must work on the session it is handed and not call back into the engine's locking methods.
constexpr std::string_view kContextReason = "앞 단어";

// Returns views of string literals, so the label does not depend on the decision staying alive.
// Known and explicit decisions get no label.
std::string_view label_of(const detector::Decision& decision) {
  switch (decision.confidence) {
    case detector::Confidence::Uncertain:
      return "확인 필요";
    case detector::Confidence::Pattern:
      return "음절 추정";
    case detector::Confidence::Personal:
      // A personal choice is split by how its reason text begins, so this prefix has to stay in
      // step with the wording of the reasons the detector writes.
      return std::string_view(decision.reason).starts_with(kContextReason) ? "문맥 학습" : "개인 학습";
    case detector::Confidence::Known:
    case detector::Confidence::Explicit:
      break;
  }
  return "";
}

// What the front end gets when the session failed: the pending keys go to the document untouched.
KeyResult failed_result(std::string raw) {
  // The remaining fields keep their defaults; the failed flag sets this apart from an ordinary
  // commit.
  KeyResult result;
  result.commit = std::move(raw);
  result.failed = true;
  return result;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] KeyResult to_key_result(session::Response response) {
  KeyResult result;
  result.commit = std::move(response.commit);
  result.marked = std::move(response.marked);
  result.handled = response.handled;
  result.learned = response.learned;
  // Without a decision, the alternative, label, reason and the rest keep the defaults of a fresh
  // result.
  if (response.decision) {
    detector::Decision& decision = *response.decision;
    result.alternative = std::move(decision.alternative);
    result.uncertain = decision.confidence == detector::Confidence::Uncertain;
    // Must come before the reason is moved out on the next line, because label_of() reads it to
    // tell context learning from personal learning.
    result.label = label_of(decision);
    result.reason = std::move(decision.reason);
    result.confidence = detector::confidence_name(decision.confidence);
    result.korean = decision.korean;
  }
  if (response.lookback) {
    result.lookback_old = std::move(response.lookback->old);
    result.lookback_new = std::move(response.lookback->new_);
  }
  return result;
}

// Runs one session operation under the session lock. Any fault inside it, or the injected one, drops
// everything pending and hands the pending keys back as a failed result.
template <class Operation>
[[gnu::hot]] KeyResult Engine::guarded(Operation&& operation) {
  std::lock_guard lock(session_mutex_);
  // Taken before the operation, which may use up or alter the pending keys before it faults;
  // afterwards there might be nothing left to give back.
  std::string raw = session_.raw_pending();
  std::optional<session::Response> response;
  try {
    // exchange() clears the flag as it reads it, so one injected fault hits one operation and the
    // next runs normally.
    if (fail_next_.exchange(false))
      throw EngineFault("injected engine fault");
    response = operation(session_);
  } catch (...) {
    // Whatever was thrown, the response ends up empty, so the single test below covers all
    // failures.
    response.reset();
  }
  if (!response) {
    // Clears the session's pending state, since the same keys are about to reach the document as
    // the commit; left pending, they could be entered twice.
    session_.cancel();
    return failed_result(std::move(raw));
  }
  // Still under the session lock, so the correction is recorded from the state this operation
  // left, before another key can change it.
  if (response->learned)
    record_correction(session_);
  return to_key_result(std::move(*response));
}

// The key is translated before the lock is taken, as that step needs just the arguments and not
// the session.
[[gnu::hot]] KeyResult Engine::handle(KeyKind kind, std::string_view raw, std::string_view key) {
  // Named members, not a structured binding: clang 14 cannot capture one in a lambda.
  const std::pair<session::Key, char32_t> translated = session::translate(kind, raw, key);
  return guarded(
      [&](session::Session& session) { return session.handle(translated.first, translated.second); });
}

KeyResult Engine::commit_pending() {
  return guarded([](session::Session& session) { return session.commit_pending(); });
}

// Drops the pending input and returns nothing, whereas commit_pending() hands back a result with
// the text to insert.
void Engine::cancel() {
  std::lock_guard lock(session_mutex_);
  session_.cancel();
}

[[gnu::hot]] bool Engine::is_composing() const {
  std::lock_guard lock(session_mutex_);
  return session_.is_composing();
}

KeyResult Engine::reconvert() {
  return guarded([](session::Session& session) { return session.reconvert(); });
}

std::optional<Reconversion> Engine::reconversion() const {
  std::lock_guard lock(session_mutex_);
  std::optional<session::Reconversion> swap = session_.reconversion();
  if (!swap)
    return std::nullopt;
  // Moves the session's own type into the engine's record of the same name; the optional is a
  // local copy, so the session's state is untouched.
  return Reconversion{std::move(swap->old), std::move(swap->new_)};
}

void Engine::forget_reconversion() {
  std::lock_guard lock(session_mutex_);
  session_.forget_reconversion();
}

KeyResult Engine::reopen_word() {
  return guarded([](session::Session& session) { return session.reopen_word(); });
}

bool Engine::reopen_ready() const {
  std::lock_guard lock(session_mutex_);
  return session_.reopen_ready();
}

KeyResult Engine::undo_space() {
  return guarded([](session::Session& session) { return session.undo_space(); });
}

bool Engine::space_undo_ready() const {
  std::lock_guard lock(session_mutex_);
  return session_.space_undo_ready();
}

void Engine::forget_lookback() {
  std::lock_guard lock(session_mutex_);
  session_.forget_recent();
}

void Engine::clear_reservation() {
  std::lock_guard lock(session_mutex_);
  session_.clear_reservation();
}

// Three-valued: an empty optional is a different answer from false, so callers must test for a
// value first.
[[gnu::hot]] std::optional<bool> Engine::reserved() const {
  std::lock_guard lock(session_mutex_);
  return session_.reservation();
}

KeyResult Engine::set_mode(InputMode mode) {
  return guarded([mode](session::Session& session) { return session.set_mode(mode); });
}

[[gnu::hot]] InputMode Engine::mode() const {
  std::lock_guard lock(session_mutex_);
  return session_.mode();
}

KeyResult Engine::set_keyboard(KeyboardKind kind) {
  return guarded([kind](session::Session& session) { return session.set_layout(kind); });
}

KeyboardKind Engine::keyboard() const {
  std::lock_guard lock(session_mutex_);
  return session_.layout();
}

KeyResult Engine::set_paused(bool paused) {
  return guarded([paused](session::Session& session) { return session.set_paused(paused); });
}

[[gnu::hot]] bool Engine::paused() const {
  std::lock_guard lock(session_mutex_);
  return session_.paused();
}

KeyResult Engine::set_context_decoding(bool enabled) {
  // One guarded call: when the commit faults, the decoding flag stays as it was.
  return guarded([enabled](session::Session& session) {
    // The pending keys are committed first, so they are still decided under the old setting and
    // the new one applies from the next key on.
    session::Response response = session.commit_pending();
    session.set_context_decoding(enabled);
    return response;
  });
}

bool Engine::context_decoding() const {
  std::lock_guard lock(session_mutex_);
  return session_.context_decoding();
}

[[gnu::hot]] std::optional<bool> Engine::hybrid_korean() const {
  std::lock_guard lock(session_mutex_);
  return session_.hybrid_korean();
}

}  // namespace gareum::engine

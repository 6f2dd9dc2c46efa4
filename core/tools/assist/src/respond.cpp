// Dispatch: the writer's commands and the read-only instance's completion.
#include "respond.h"

#include <time.h>

#include <functional>

#include "commands.h"
#include "text.h"

namespace gareum_assist {
namespace {

// The error and undo id stay empty; a caller that has completions or an undo id adds them
// afterwards. The state must be the one in force after a save or reload, since the enabled flag is
// taken from it.
AssistReply success(const Request& request, const State& state, std::vector<AssistItem> items) {
  AssistReply reply;
  reply.request_id = request.request_id;
  reply.ok = true;
  reply.enabled = state.library.enabled;
  reply.items = std::move(items);
  return reply;
}

// The checks run from the cheapest to the file access, and their order decides the error: a
// foreign command or field gives read_only even when the text is missing too. A request refused
// for its form never touches the file.
AssistReply complete_read_only(Store& store, const Request& request, std::uint64_t day) {
  if (request.command != "complete" || request.entry_id || request.undo_id || request.enabled) {
    return failure_reply(request.request_id, Failure::read_only);
  }
  if (!request.text)
    return failure_reply(request.request_id, Failure::invalid_request);
  if (request.text->size() > kMaxTextBytes)
    return failure_reply(request.request_id, Failure::invalid_text);
  // Reloading before each completion is what lets this instance see the writer's saves; when the
  // file's stamp is unchanged, the reload returns without reading it. If it fails, the old entries
  // stay in the store but are not used for an answer.
  if (!store.reload())
    return failure_reply(request.request_id, Failure::store_unavailable);
  Completions found = complete(store.state().library.entries, *request.text, day);
  AssistReply reply = success(request, store.state(), {});
  reply.completions = std::move(found.completions);
  reply.normalized_only = found.normalized_only;
  return reply;
}

// Runs a changing command on a copy of the state and saves it; the state changes only then.
AssistReply change(Store& store,
                   const Request& request,
                   const std::function<std::optional<Failure>(State&)>& run) {
  // The copy takes in the session id, the counter and the undo record as well as the library, so a
  // refused command or failed save leaves those unchanged too.
  State next = store.state();
  if (auto failure = run(next))
    return failure_reply(request.request_id, *failure);
  if (!store.save(next))
    return failure_reply(request.request_id, Failure::store_unavailable);
  // The list is built from the store's own state after the save, so the reply shows what was
  // written.
  return success(request, store.state(), list(store.state().library));
}

// Each command tests only the field it needs and ignores the others, unlike the read-only side,
// which refuses extra ones. "list" and "query" answer from memory; the other commands go through
// change() and rewrite the file.
AssistReply write(Store& store, const Request& request, std::uint64_t day) {
  const std::string& command = request.command;
  auto missing = [&] { return failure_reply(request.request_id, Failure::invalid_request); };
  if (command == "list")
    return success(request, store.state(), list(store.state().library));
  if (command == "query") {
    if (!request.text)
      return missing();
    return success(request, store.state(), query(store.state().library, *request.text, day));
  }
  if (command == "add") {
    if (!request.text)
      return missing();
    return change(store, request, [&](State& state) { return add(state, *request.text); });
  }
  if (command == "copied") {
    if (!request.entry_id)
      return missing();
    AssistReply reply =
        change(store, request, [&](State& state) { return copied(state, *request.entry_id, day); });
    // The undo record is read from the saved state, and only after success. The dereference
    // requires that copied() leaves a record there whenever it reports no failure.
    if (reply.ok)
      reply.undo_id = store.state().undo->undo_id;
    return reply;
  }
  if (command == "undo") {
    if (!request.undo_id)
      return missing();
    return change(store, request, [&](State& state) { return undo(state, *request.undo_id); });
  }
  if (command == "delete") {
    if (!request.entry_id)
      return missing();
    return change(store, request, [&](State& state) { return delete_(state, *request.entry_id); });
  }
  if (command == "clear") {
    return change(store, request, [](State& state) {
      clear(state);
      // An empty optional means no failure, so this command can fail only in the save.
      return std::optional<Failure>();
    });
  }
  if (command == "set_enabled") {
    // This tests whether the field is present, not its value; a request to switch off carries
    // false and must pass.
    if (!request.enabled)
      return missing();
    return change(store, request, [&](State& state) {
      set_enabled(state, *request.enabled);
      return std::optional<Failure>();
    });
  }
  // "complete" belongs to the read-only instance; anything else is unknown.
  return missing();
}

}  // namespace

std::uint64_t today() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The division drops the part of the day already gone: 172799 seconds give day 1, and 172800
  // give day 2. The sign is tested first because a negative time cast to unsigned would become a
  // huge day number.
  return now.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(now.tv_sec) / 86400;
}

// The mode is fixed when the store is opened, so one process serves only one of the two command
// sets. The day comes in as an argument, which keeps it the same throughout a request.
AssistReply respond(Store& store, const Request& request, std::uint64_t day) {
  return store.mode() == Store::Mode::read_only ? complete_read_only(store, request, day)
                                                : write(store, request, day);
}

}  // namespace gareum_assist

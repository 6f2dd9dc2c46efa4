// The local key-down monitors kept in this process.
#include "platform/event_monitor.h"

#include <vector>

#include "platform/installed.h"

namespace gareum::platform {

std::optional<EventMonitors::Token> LocalEventMonitors::addLocalKeyDownMonitor(Handler handler) {
  Token token = next_++;
  handlers_.emplace(token, std::move(handler));
  return token;
}

void LocalEventMonitors::removeMonitor(Token token) {
  handlers_.erase(token);
}

bool LocalEventMonitors::deliverKeyDown(const MonitoredKey& key) {
  // A handler may add or remove monitors while it runs.
  std::vector<Token> tokens;
  for (auto each = handlers_.rbegin(); each != handlers_.rend(); ++each)
    tokens.push_back(each->first);
  for (Token token : tokens) {
    auto found = handlers_.find(token);
    if (found == handlers_.end())
      continue;
    Handler handler = found->second;
    if (handler(key))
      return true;
  }
  return false;
}

namespace {

LocalEventMonitors process_monitors;
EventMonitors& processMonitors() {
  return process_monitors;
}
Installed<EventMonitors> slot(&processMonitors);

}  // namespace

EventMonitors& eventMonitors() {
  return slot.get();
}

EventMonitors* installEventMonitors(EventMonitors* monitors) {
  return slot.install(monitors);
}

}  // namespace gareum::platform

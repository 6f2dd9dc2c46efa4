// The notification centres of this process.
#include "platform/notifications.h"

#include <memory>
#include <vector>

#include "platform/main_queue.h"

namespace gareum::platform {

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer) {
  std::lock_guard lock(mutex_);
  Token token = next_++;
  observers_.emplace(token, Entry{std::move(name), std::make_shared<Observer>(std::move(observer))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  observers_.erase(token);
}

void NotificationCenter::post(std::string_view name, PropertyDictionary userInfo) {
  std::vector<Token> tokens;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, entry] : observers_)
      if (entry.name.empty() || entry.name == name)
        tokens.push_back(token);
  }
  auto info = std::make_shared<const PropertyDictionary>(std::move(userInfo));
  for (Token token : tokens) {
    mainQueue().async([this, token, name = std::string(name), info] {
      std::shared_ptr<Observer> observer;
      {
        std::lock_guard lock(mutex_);
        auto found = observers_.find(token);
        if (found == observers_.end())
          return;
        observer = found->second.observer;
      }
      (*observer)(name, *info);
    });
  }
}

std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

NotificationCenter& distributedNotificationCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter& workspaceNotificationCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter& defaultNotificationCenter() {
  static NotificationCenter center;
  return center;
}

}  // namespace gareum::platform

// A bounded first-in first-out queue between threads, closed when either side goes away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace gareum_proofread {

template <class T>
class Channel {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> items;
    std::size_t capacity = 1;
    bool sender = true;
    bool receiver = true;
  };

 public:
  enum class Got { item, timeout, closed };

  // The sending end; dropping it lets the receiver see the end once the queue is empty.
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      release();
      state_ = std::move(other.state_);
      return *this;
    }
    ~Sender() { release(); }

    // Waits while the queue is full; false when the receiver is gone.
    bool send(T item) {
      std::unique_lock<std::mutex> lock(state_->mutex);
      state_->changed.wait(lock,
                           [&] { return !state_->receiver || state_->items.size() < state_->capacity; });
      if (!state_->receiver)
        return false;
      state_->items.push_back(std::move(item));
      state_->changed.notify_all();
      return true;
    }

    // Never waits; false when the queue is full or the receiver is gone.
    bool try_send(T item) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (!state_->receiver || state_->items.size() >= state_->capacity)
        return false;
      state_->items.push_back(std::move(item));
      state_->changed.notify_all();
      return true;
    }

   private:
    void release() {
      if (!state_)
        return;
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->sender = false;
      state_->changed.notify_all();
    }
    std::shared_ptr<State> state_;
  };

  // The receiving end; dropping it makes every later send fail.
  class Receiver {
   public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      release();
      state_ = std::move(other.state_);
      return *this;
    }
    ~Receiver() { release(); }

    // Waits for an item until `deadline`.
    Got receive_until(std::chrono::steady_clock::time_point deadline, T& out) {
      std::unique_lock<std::mutex> lock(state_->mutex);
      state_->changed.wait_until(lock, deadline, [&] { return !state_->items.empty() || !state_->sender; });
      return take(out);
    }

    Got receive(T& out) {
      std::unique_lock<std::mutex> lock(state_->mutex);
      state_->changed.wait(lock, [&] { return !state_->items.empty() || !state_->sender; });
      return take(out);
    }

    Got try_receive(T& out) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      return take(out);
    }

   private:
    Got take(T& out) {
      if (!state_->items.empty()) {
        out = std::move(state_->items.front());
        state_->items.pop_front();
        state_->changed.notify_all();
        return Got::item;
      }
      if (!state_->sender)
        return Got::closed;
      return Got::timeout;  // nothing yet
    }
    void release() {
      if (!state_)
        return;
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->receiver = false;
      state_->items.clear();
      state_->changed.notify_all();
    }
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make(std::size_t capacity) {
    auto state = std::make_shared<State>();
    state->capacity = capacity;
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace gareum_proofread

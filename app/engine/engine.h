// The front end's engine class: one counted reference to the engine object and one member per operation,
// each a synchronous call through the engine boundary.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine_records.h"
#include "gareum/engine_abi.h"
#include "gareum/engine_interface.h"

namespace gareum::app {

// How the front end passes each type: texts as views, lists by reference, the rest by value.
template <class T>
struct ParameterOf {
  using type = T;
};
template <>
struct ParameterOf<std::string> {
  using type = std::string_view;
};
template <>
struct ParameterOf<std::vector<std::string>> {
  using type = const std::vector<std::string>&;
};
template <class T>
using Parameter = typename ParameterOf<T>::type;

#define GAREUM_APP_PARAMETER(argument) GAREUM_APP_PARAMETER_ argument
#define GAREUM_APP_PARAMETER_(Type, name) Parameter<types::Type> name

// The engine's operations, for a replacement in tests. Nothing in the application calls through it:
// every call goes to Engine.
class EngineProtocol {
 public:
  virtual ~EngineProtocol() = default;

#define GAREUM_APP_REQUIREMENT(name, front, Result, ...) \
  virtual types::Result front(GAREUM_EACH_COMMA(GAREUM_APP_PARAMETER, __VA_ARGS__)) = 0;
  GAREUM_ENGINE_OPERATIONS(GAREUM_APP_REQUIREMENT)
#undef GAREUM_APP_REQUIREMENT
};

// Stands for the one engine object and holds one reference to it; shared by reference. It adds no
// behaviour: every member is one call of the engine's exported function, except that a state query
// asked again within one key (see KeyHold) may give its last answer. A failure of the call mechanism
// stops the process; failures the engine expects come back as data.
class Engine : public EngineProtocol {
 public:
  // The marker of an object that refers to no engine object.
  struct NoHandle {};

  // Open on one thread for the length of a key: there the state queries (isComposing, mode, paused,
  // learningPaused, reserved, hybridKorean) give their last answer again until any other operation goes
  // through this object, on any thread; the engine's state changes only through its operations. The
  // object must outlive the hold. Holds nest; one opened while another thread holds does nothing.
  class KeyHold {
   public:
    explicit KeyHold(Engine& engine);
    ~KeyHold();
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;

   private:
    Engine& engine_;
    bool opened_;
  };

  // Creates the engine object: `home` is the user's home folder, `storePath` the learning file.
  Engine(std::string_view home, std::string_view storePath);
  // Takes over the reference that `unsafeFromHandle` carries; no new reference is taken.
  explicit Engine(std::uint64_t unsafeFromHandle);
  // Refers to no engine object; only a derived class that replaces the operations can use it.
  explicit Engine(NoHandle noHandle);
  // Gives the held reference back, once, when there is one.
  ~Engine() override;

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One more reference to the same engine object, for one call.
  virtual std::uint64_t cloneHandle();
  // The handle held; 0 when the object refers to no engine object.
  std::uint64_t heldHandle() const { return handle_; }

#define GAREUM_APP_OPERATION(name, front, Result, ...) \
  types::Result front(GAREUM_EACH_COMMA(GAREUM_APP_PARAMETER, __VA_ARGS__)) override;
  GAREUM_ENGINE_OPERATIONS(GAREUM_APP_OPERATION)
#undef GAREUM_APP_OPERATION

 private:
  static std::uint64_t create(std::string_view home, std::string_view storePath);

  // One state query's last answer, encoded as a small number, and the count of changes it was asked at.
  struct Answer {
    std::uint64_t at = 0;
    bool known = false;
    std::uint8_t value = 0;
  };
  // Whether this thread holds the object for a key; only then are answers kept (by query number).
  bool holding() const;
  // One state query, numbered `query`: its last answer while held and unchanged, else the export
  // `ask`'s. One body for all queries of a type, so that a key's queries share their code. `Place` is
  // the caller's std::source_location, left open here for the compilers that lack the type.
  template <class Result, class Lowered, class Place>
  Result askHeld(int query, Lowered (*ask)(std::uint64_t, CallStatus*), const Place& place);

  const std::uint64_t handle_;
  // Counts the operations begun that may change the engine's state.
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<std::thread::id> holder_{};
  int holds_ = 0;
  std::array<Answer, 7> answers_{};
};

// What each printable ASCII key from U+0020 to U+007E produces alone on the layout; needs no Engine.
std::vector<std::string> keyboardPreviewLabels(KeyboardKind keyboard);
// Builds the tables every engine uses ahead of the first engine, on the calling thread and two more;
// needs no Engine.
void prepareTables();

}  // namespace gareum::app

// The references the front end's engine class holds and passes: one per object, one more per call, each
// given back once. The boundary's constructor, clone, free and fix_text are watched through the linker's
// wrapping (see app/CMakeLists.txt).
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "counting_engine.h"
#include "engine/engine.h"
#include "gareum/engine_abi.h"
#include "platform/fatal_error_fake.h"
#include "test_support.h"

namespace {

// The references the front end took and gave back, per handle, as the watched functions saw them.
struct Ledger {
  // Guards the map and both counters. The hook below is called without it, because the hook may
  // block while another thread asks the ledger.
  std::mutex mutex;
  std::map<std::uint64_t, long> references;
  int clones = 0;
  int frees = 0;
  // Runs inside the watched fix_text call, before the engine does its work.
  std::function<void()> inside_fix_text;

  void change(std::uint64_t handle, long by) {
    std::lock_guard lock(mutex);
    references[handle] += by;
  }
  // A handle that was never recorded reads as 0, since the map lookup inserts a zero entry.
  long held(std::uint64_t handle) {
    std::lock_guard lock(mutex);
    return references[handle];
  }
};

Ledger ledger;

}  // namespace

extern "C" {
// With the linker's wrapping, calls to the plain name arrive at the __wrap_ function, and the
// __real_ name reaches the library's own one.
std::uint64_t __real_gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status);
std::uint64_t __real_gareum_engine_clone(std::uint64_t handle, CallStatus* status);
void __real_gareum_engine_free(std::uint64_t handle, CallStatus* status);
EngineBuffer __real_gareum_engine_fix_text(std::uint64_t handle, EngineBuffer text, CallStatus* status);

std::uint64_t __wrap_gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status) {
  std::uint64_t handle = __real_gareum_engine_new(home, store_path, status);
  // Recorded after the real call, because the handle is known only then.
  ledger.change(handle, 1);
  return handle;
}

std::uint64_t __wrap_gareum_engine_clone(std::uint64_t handle, CallStatus* status) {
  // The new reference is booked under the handle passed in, not the one returned. This fits
  // because a clone carries the same number, which the test with two objects checks.
  ledger.change(handle, 1);
  {
    std::lock_guard lock(ledger.mutex);
    ++ledger.clones;
  }
  return __real_gareum_engine_clone(handle, status);
}

void __wrap_gareum_engine_free(std::uint64_t handle, CallStatus* status) {
  ledger.change(handle, -1);
  {
    std::lock_guard lock(ledger.mutex);
    ++ledger.frees;
  }
  __real_gareum_engine_free(handle, status);
}

EngineBuffer __wrap_gareum_engine_fix_text(std::uint64_t handle, EngineBuffer text, CallStatus* status) {
  if (ledger.inside_fix_text)
    ledger.inside_fix_text();
  EngineBuffer result = __real_gareum_engine_fix_text(handle, text, status);
  // Booked only after the real call has returned, so a thread looking at the ledger while the hook
  // blocks still sees the call's reference.
  ledger.change(handle, -1);  // the call consumed the reference it was given
  return result;
}
}

namespace gareum::app {
namespace {

using gareum::test::TempFolder;

class EngineLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ledger is one global for the whole process, so each test starts by clearing what earlier
    // tests left, including a hook whose captured locals are gone.
    std::lock_guard lock(ledger.mutex);
    ledger.references.clear();
    ledger.clones = 0;
    ledger.frees = 0;
    ledger.inside_fix_text = nullptr;
  }

  std::shared_ptr<Engine> open() {
    return std::make_shared<Engine>(home_.path().string(), (home_ / "Gareum" / "words.json").string());
  }

  platform::FakeFatalErrorReport fatal_;
  TempFolder home_{"gareum-lifetime"};
};

TEST_F(EngineLifetime, AnObjectHoldsOneReferenceAndGivesItBackOnce) {
  std::shared_ptr<Engine> engine = open();
  std::uint64_t handle = engine->heldHandle();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(ledger.held(handle), 1);
  for (int i = 0; i < 3; ++i)
    engine->fixText("되요");
  // Each fixText adds one reference by cloning and gives it up inside the call, so three calls
  // leave the balance at 1. That is also why only one free is seen after the object goes.
  EXPECT_EQ(ledger.clones, 3);
  EXPECT_EQ(ledger.held(handle), 1);
  engine.reset();
  EXPECT_EQ(ledger.frees, 1);
  EXPECT_EQ(ledger.held(handle), 0);
}

// Picks an argument by type and, where it matters, by parameter name: "paused" gets false so that
// the engine is not paused for the operations that follow, and "folder" stays inside the test's
// own temporary home.
template <class T>
T sample(std::string_view name, const TempFolder& home) {
  if constexpr (std::is_same_v<T, bool>)
    return name != "paused";
  else if constexpr (std::is_same_v<T, std::string>)
    return name == "folder" ? (home / "Cloud").string() : name == "device" ? "00000000000000aa" : "gks";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>)
    return {"gks"};
  else
    return T{};
}

// Each argument comes as a parenthesised pair of type and name, which becomes the argument list of
// the macro below. The name is passed on as a string so that sample can choose by it.
#define SAMPLE_ARGUMENT(argument) SAMPLE_ARGUMENT_ argument
#define SAMPLE_ARGUMENT_(Type, name) sample<types::Type>(#name, home_)
// Expanded once per operation of the interface description, so an operation added there is checked
// too. The count rises through the overridden cloneHandle, which shows that the operation uses
// that member rather than cloning directly.
#define COUNT_CLONES(name, front, Result, ...)                     \
  {                                                                \
    SCOPED_TRACE(#front);                                          \
    int before = engine.clones;                                    \
    engine.front(GAREUM_EACH_COMMA(SAMPLE_ARGUMENT, __VA_ARGS__)); \
    EXPECT_EQ(engine.clones, before + 1);                          \
  }

TEST_F(EngineLifetime, EveryOperationClonesTheHandleOnceThroughItsOwnMember) {
  std::shared_ptr<Engine> made = open();
  // This first clone goes through `made`, so the ledger sees it but the counting engine does not;
  // hence the difference of 1 at the end.
  CountingEngine engine(made->cloneHandle());
  made.reset();
  GAREUM_ENGINE_OPERATIONS(COUNT_CLONES)
  EXPECT_EQ(ledger.clones, engine.clones + 1);
}

TEST_F(EngineLifetime, AnObjectWithoutAnEngineMakesNoEngineCall) {
  {
    // The inner scope ends the object before the frees are checked, so its destructor is covered
    // as well.
    Engine none{Engine::NoHandle{}};
    EXPECT_EQ(none.heldHandle(), 0u);
  }
  EXPECT_EQ(ledger.clones, 0);
  EXPECT_EQ(ledger.frees, 0);
  // Its operations have nothing to call: only a derived class that replaces them can use it.
  Engine none{Engine::NoHandle{}};
  // The fake report turns the stop into an exception, and the unchanged clone count afterwards
  // shows that the stop came before the boundary was reached.
  EXPECT_THROW(none.mode(), platform::FatalErrorStopped);
  EXPECT_EQ(fatal_.reports().back().message, "this Engine refers to no engine object");
  EXPECT_EQ(ledger.clones, 0);
}

// A stand-in for tests: it replaces the operations it needs and refers to no engine object.
class ScriptedEngine : public Engine {
 public:
  ScriptedEngine() : Engine(NoHandle{}) {}
  KeyResult handle(KeyKind kind, std::string_view raw, std::string_view key) override {
    KeyResult result;
    result.commit = std::string(raw) + std::string(key);
    result.handled = kind == KeyKind::text;
    return result;
  }
};

TEST_F(EngineLifetime, ADerivedClassReplacesOperationsWithoutTheEngine) {
  auto scripted = std::make_shared<ScriptedEngine>();
  // Calls go through the base class and the protocol, not the derived type, so the test fails if
  // either does not dispatch virtually.
  Engine& engine = *scripted;
  EngineProtocol& protocol = *scripted;
  EXPECT_EQ(engine.handle(KeyKind::text, "a", "b"), (KeyResult{"ab", "", true}));
  EXPECT_EQ(protocol.handle(KeyKind::space, " ", " ").commit, "  ");
  scripted.reset();
  EXPECT_EQ(ledger.clones, 0);
  EXPECT_EQ(ledger.frees, 0);
}

TEST_F(EngineLifetime, TwoObjectsOverOneEngineEachGiveTheirOwnReferenceBack) {
  std::shared_ptr<Engine> first = open();
  std::uint64_t handle = first->heldHandle();
  auto a = std::make_shared<Engine>(first->cloneHandle());
  auto b = std::make_shared<Engine>(first->cloneHandle());
  first.reset();
  EXPECT_EQ(a->heldHandle(), handle);
  // One reference from opening plus two clones makes 3, and dropping the first object leaves 2.
  // The later resets take it to 1 and then 0, with the fixText in between adding one and giving it
  // back.
  EXPECT_EQ(ledger.held(handle), 2);
  a.reset();
  EXPECT_EQ(ledger.held(handle), 1);
  EXPECT_EQ(b->fixText("gks"), "gks");
  b.reset();
  EXPECT_EQ(ledger.held(handle), 0);
}

TEST_F(EngineLifetime, DroppingTheLastObjectWhileAnotherThreadIsInsideACallLetsTheCallFinish) {
  std::shared_ptr<Engine> engine = open();
  std::uint64_t handle = engine->heldHandle();
  // Computed before the hook is set, otherwise this call would block as well.
  std::string expected = engine->fixText("저희 나라");

  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool dropped = false;
  // Runs on the calling thread: it reports that the call is inside, then waits until the object
  // has been dropped. The wait releases the mutex, so the main thread can set the flag.
  ledger.inside_fix_text = [&] {
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return dropped; });
  };
  // A raw pointer gives the thread no share in the object, so the reset below really destroys it
  // during the call.
  Engine* caller_view = engine.get();
  std::string fixed;
  std::thread caller([&] { fixed = caller_view->fixText("저희 나라"); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inside; });
  }
  engine.reset();  // the last front-end object goes while the call is inside the engine
  // Opening gave 1, the call's clone made it 2, and the destroyed object gave its own back. What
  // remains is the reference passed to the running call.
  EXPECT_EQ(ledger.held(handle), 1);
  {
    std::lock_guard lock(mutex);
    // Set under the mutex that the waiting hook uses, so the change cannot slip between its check
    // of the flag and its sleep.
    dropped = true;
  }
  changed.notify_all();
  caller.join();

  EXPECT_EQ(fixed, expected);
  // Makes sure the sentence is one the engine really changes, so that the equality above compares
  // finished work and not text passed through untouched.
  EXPECT_NE(fixed, "저희 나라");
  EXPECT_EQ(ledger.held(handle), 0);
}

}  // namespace
}  // namespace gareum::app

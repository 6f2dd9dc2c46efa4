// The once-per-process compatibility check: an engine library that answers another contract version or
// another checksum stops the first engine call, before any operation runs. The library's answers are
// replaced through the linker's wrapping (see app/CMakeLists.txt); each death test runs in a fresh process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/engine.h"
#include "gareum/engine_abi.h"
#include "test_support.h"

namespace {

std::optional<std::uint32_t> answered_version;
std::optional<std::uint16_t> answered_handle_checksum;
// The order in which the check and the first copying of an argument happened.
std::string events;

}  // namespace

extern "C" {
std::uint32_t __real_gareum_engine_contract_version(void);
std::uint16_t __real_gareum_engine_checksum_handle(void);
std::uint64_t __real_gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status);

EngineBuffer __real_gareum_engine_buffer_from_bytes(ByteView bytes, CallStatus* status);

EngineBuffer __wrap_gareum_engine_buffer_from_bytes(ByteView bytes, CallStatus* status) {
  events += "buffer ";
  return __real_gareum_engine_buffer_from_bytes(bytes, status);
}

std::uint32_t __wrap_gareum_engine_contract_version(void) {
  events += "version ";
  return answered_version.value_or(__real_gareum_engine_contract_version());
}

std::uint16_t __wrap_gareum_engine_checksum_handle(void) {
  return answered_handle_checksum.value_or(__real_gareum_engine_checksum_handle());
}

std::uint64_t __wrap_gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status) {
  std::fputs("the engine object was created\n", stderr);
  return __real_gareum_engine_new(home, store_path, status);
}
}

namespace gareum::app {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kVersionMismatch =
    "Fatal error: Engine contract version mismatch: this front end was built for version 31 and the engine "
    "library answers 30; clean and rebuild the project";
const char* const kChecksumMismatch =
    "Fatal error: Engine interface checksum mismatch for gareum_engine_handle; clean and rebuild the project";

// Each death test's child works in the home folder the test process made.
class EngineCompatibility : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  std::string storePath() const { return (home_.path() / "Gareum" / "words.json").string(); }

  gareum::test::InheritedFolder home_{"GAREUM_COMPATIBILITY_TEST_HOME", "gareum-compatibility"};
};

TEST_F(EngineCompatibility, AnotherContractVersionStopsTheFirstCallBeforeAnyOperationRuns) {
  answered_version = 30;
  EXPECT_DEATH(Engine(home_.path().string(), storePath()),
               AllOf(HasSubstr(kVersionMismatch), Not(HasSubstr("the engine object was created"))));
  EXPECT_DEATH(keyboardPreviewLabels(KeyboardKind::dubeolsik), HasSubstr(kVersionMismatch));
  // Clone and free are engine calls too.
  EXPECT_DEATH(Engine{Engine::NoHandle{}}.cloneHandle(), HasSubstr(kVersionMismatch));
  EXPECT_DEATH(Engine{std::uint64_t{1}}, HasSubstr(kVersionMismatch));
}

TEST_F(EngineCompatibility, AnotherChecksumStopsTheFirstCall) {
  answered_handle_checksum = static_cast<std::uint16_t>(__real_gareum_engine_checksum_handle() ^ 1);
  EXPECT_DEATH(keyboardPreviewLabels(KeyboardKind::dubeolsik), HasSubstr(kChecksumMismatch));
  EXPECT_DEATH(Engine(home_.path().string(), storePath()),
               AllOf(HasSubstr(kChecksumMismatch), Not(HasSubstr("the engine object was created"))));
}

TEST_F(EngineCompatibility, TheStandAloneFunctionWorksBeforeAnyEngineExistsAndChecksFirst) {
  EXPECT_EXIT(
      {
        std::vector<std::string> labels = keyboardPreviewLabels(KeyboardKind::dubeolsik);
        std::exit(labels.size() == 95 && events == "version buffer " ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gareum::app

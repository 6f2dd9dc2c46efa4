// The sensitivity the engine applies at its creation and whenever the settings are pushed again: a
// stored name it does not know is replaced, and a device that never chose one stores nothing, so its
// default never travels to the other devices as a fresh choice.
#include <gtest/gtest.h>

#include "settings/portable_settings.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "shell_fixture.h"

namespace gareum::app {
namespace {

using platform::PropertyValue;

class AppliedSensitivity : public testing::ShellFixture {};

TEST_F(AppliedSensitivity, OnlyAStoredUnknownNameIsReplaced) {
  struct Case {
    const char* what;
    std::optional<PropertyValue> stored;
    std::optional<std::string> after;  // the stored text afterwards; none when the key stays absent
    int writes;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, 0},
      {"a known name", PropertyValue(std::string("aggressive")), "aggressive", 0},
      {"the default, chosen", PropertyValue(std::string("balanced")), "balanced", 0},
      {"an unknown name", PropertyValue(std::string("sideways")), "balanced", 1},
      {"a number", PropertyValue(std::int64_t{3}), "balanced", 1},
  };
  for (const Case& c : cases) {
    Shell::reset();
    store = std::make_shared<platform::FakeDefaults>();
    Settings::replaceDefaults(store);
    if (c.stored)
      store->set("sensitivity", *c.stored);
    const int writes = store->ownWrites();

    Shell::engine();
    EXPECT_EQ(store->string("sensitivity"), c.after) << c.what;
    EXPECT_EQ(store->ownWrites() - writes, c.writes) << c.what;
    EXPECT_EQ(Shell::engine().sensitivity(), c.after.value_or("balanced")) << c.what;

    // Pushing the settings again, as sync does after it applied other devices' values.
    Shell::reapplySettings();
    EXPECT_EQ(store->string("sensitivity"), c.after) << c.what;
    EXPECT_EQ(store->ownWrites() - writes, c.writes) << c.what;
    if (!c.stored) {
      EXPECT_EQ(Settings::exported(), "{}") << "a default must not go out as this device's choice";
    }
  }
}

}  // namespace
}  // namespace gareum::app

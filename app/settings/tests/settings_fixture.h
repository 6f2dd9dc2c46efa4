// A settings store of its own for each test: an in-memory defaults domain and a scripted process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/defaults_fake.h"
#include "platform/process_info_fake.h"
#include "settings/settings.h"

namespace gareum::app::test {

using platform::Data;
using platform::Date;
using platform::FakeDefaults;
using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : replaced_(Settings::replaceDefaults(store_)) {}
  ~SettingsTest() override { Settings::replaceDefaults(replaced_); }

  platform::FakeProcessInfo process_;
  std::shared_ptr<platform::FakeDefaults> store_ = std::make_shared<platform::FakeDefaults>();

 private:
  std::shared_ptr<platform::Defaults> replaced_;
};

}  // namespace gareum::app::test

// A test of the AI writing settings: a store of its own in place of the defaults, and a keychain
// that can hold the tool's key.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/defaults_fake.h"
#include "platform/keychain_fake.h"
#include "settings/settings_store.h"

namespace gareum::app {

class AIWritingTest : public ::testing::Test {
 protected:
  AIWritingTest() : replaced_(Settings::replaceDefaults(store_)) {}
  ~AIWritingTest() override { Settings::replaceDefaults(replaced_); }

  void storeKey(std::string key) {
    keychain_.write(GAREUM_BUNDLE_ID ".ai", "api_key", platform::Secret(std::move(key)), "Gareum AI");
  }

  std::shared_ptr<platform::FakeDefaults> store_ = std::make_shared<platform::FakeDefaults>();
  platform::FakeKeychain keychain_;

 private:
  std::shared_ptr<platform::Defaults> replaced_;
};

}  // namespace gareum::app

// The folders of one invocation of the learning tool.
#pragma once

#include <filesystem>

namespace gareum_learn {

// All absolute; none is required to exist, none is canonicalised.
struct Paths {
  std::filesystem::path state;
  std::filesystem::path app_data;
  std::filesystem::path home;
  std::filesystem::path temp;
};

}  // namespace gareum_learn

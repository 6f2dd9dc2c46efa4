// The program Gareum: the input-method application.
#include <cstdio>
#include <cstring>

#include "platform/processes.h"

namespace {

constexpr const char* usage =
    "usage: Gareum [--version | --help | --check | --register | --unregister | --diagnose [reset] | "
    "--settings-history [count] | --settings [tab] | --render-settings <folder> [height] | "
    "--render-about <png> | --dump-menu | --inspect-field [seconds] | --personal-expressions | "
    "--proofreading-demo]";

}  // namespace

int main(int argc, char** argv) {
  gareum::platform::ignoreBrokenPipes();
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("%s\n", usage);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "%s\n", usage);
    return 2;
  }
  return 0;
}

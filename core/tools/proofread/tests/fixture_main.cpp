// gareum-proofread over the test fixture dictionary. With GAREUM_PROOFREAD_TEST_HOOKS set, its
// worker misbehaves on requests whose id or text names a fault, so that the server's handling shows.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli.h"
#include "io.h"
#include "platform.h"
#include "worker.h"

namespace {

[[noreturn]] void hang() {
  while (true)
    ::pause();
}

void misbehave(const gareum_proofread::ProofreadingRequest& request) {
  std::string_view id = request.request_id;
  if (id.rfind("hook-", 0) != 0)
    id = request.text;
  if (id.rfind("hook-", 0) != 0)
    return;
  id.remove_prefix(5);
  if (id.rfind("hang", 0) == 0)
    hang();
  if (id.rfind("grow", 0) == 0) {
    static std::vector<char> ballast;
    ballast.assign(std::size_t{160} << 20, 'x');  // written, so it stays resident
    hang();
  }
  if (id.rfind("die", 0) == 0)
    ::_exit(3);
  if (id.rfind("garbage", 0) == 0) {
    gareum::io::write_all(STDOUT_FILENO, "not json\n");
    hang();
  }
  if (id.rfind("stranger", 0) == 0) {
    gareum::io::write_all(STDOUT_FILENO, "{\"request_id\":\"someone-else\"}\n");
    hang();
  }
  if (id.rfind("partial", 0) == 0) {
    gareum::io::write_all(STDOUT_FILENO, "{\"request_id\"");
    ::_exit(0);
  }
  if (id.rfind("huge", 0) == 0) {
    gareum::io::write_all(STDOUT_FILENO, std::string(262145, ' '));
    hang();
  }
  if (id.rfind("idle-die", 0) == 0) {
    // Answers this request, then dies while idle.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::_exit(0);
    }).detach();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("GAREUM_PROOFREAD_TEST_HOOKS") != nullptr)
    gareum_proofread::worker::set_request_hook(misbehave);
  return gareum_proofread::main(argc, argv);
}

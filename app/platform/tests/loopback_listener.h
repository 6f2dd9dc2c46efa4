// A listening TCP socket on 127.0.0.1 for the tests' own servers, with a stop signal for their threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "unique_fd.h"

namespace gareum::test {

class LoopbackListener {
 public:
  // Listens on a port the system chooses; port() is 0 when that failed.
  LoopbackListener() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_.get(), 8) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }

  // The next connection; an invalid descriptor once stop() was called.
  UniqueFd accept() const {
    while (true) {
      pollfd entries[2] = {{listener_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      ::poll(entries, 2, -1);
      if (entries[1].revents != 0)
        return UniqueFd();
      UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.valid())
        return connection;
    }
  }

  // Callable from any thread; accept() and holdUntilStopped() return from then on.
  void stop() const {
    std::uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
  }
  bool stopped() const {
    pollfd entry{stop_.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
  }
  // Blocks a handler until the server stops.
  void holdUntilStopped() const {
    pollfd entry{stop_.get(), POLLIN, 0};
    ::poll(&entry, 1, -1);
  }

 private:
  UniqueFd stop_;
  UniqueFd listener_;
  int port_ = 0;
};

}  // namespace gareum::test

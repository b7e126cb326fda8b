#include "probe.h"

#include "commands.h"
#include "values.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <variant>

namespace vantle::apple {

namespace {

using Clock = std::chrono::steady_clock;

int millis_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

struct AddressList {
  addrinfo* head = nullptr;
  ~AddressList() {
    if (head) freeaddrinfo(head);
  }
};

// Resolves within the deadline. A lookup still running at the deadline is abandoned (its request
// block is left to the process's end, which follows at once).
std::variant<std::monostate, std::string, addrinfo*> resolve(const std::string& host, int port,
                                                             Clock::time_point deadline) {
  struct Lookup {
    std::string name, service;
    addrinfo hints{};
    gaicb block{};
  };
  auto* lookup = new Lookup{host, std::to_string(port)};
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_flags = AI_NUMERICSERV;
  lookup->block.ar_name = lookup->name.c_str();
  lookup->block.ar_service = lookup->service.c_str();
  lookup->block.ar_request = &lookup->hints;
  gaicb* list[] = {&lookup->block};
  if (int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr); started != 0) {
    delete lookup;
    return std::string(gai_strerror(started));
  }
  for (;;) {
    const int left = millis_left(deadline);
    timespec wait{left / 1000, (left % 1000) * 1'000'000L};
    const int outcome = gai_error(&lookup->block);
    if (outcome != EAI_INPROGRESS) {
      if (outcome != 0) {
        std::string error = gai_strerror(outcome);
        delete lookup;
        return error;
      }
      addrinfo* found = lookup->block.ar_result;
      delete lookup;
      return found;
    }
    if (left == 0) {
      if (gai_cancel(&lookup->block) == EAI_CANCELED) delete lookup;
      return std::monostate{};
    }
    gai_suspend(list, 1, &wait);
  }
}

// 0 when connected, else the errno of the attempt; ETIMEDOUT when the deadline came first.
int connect_once(const addrinfo& address, Clock::time_point deadline) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd watch{fd, POLLOUT, 0};
      int ready;
      do {
        ready = poll(&watch, 1, millis_left(deadline));
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0) {
        error = ETIMEDOUT;
      } else {
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      }
    }
  }
  close(fd);
  return error;
}

}  // namespace

std::string probe_tcp(const std::string& host, int port, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  std::string state = "timeout";
  while (millis_left(deadline) > 0) {
    auto resolved = resolve(host, port, deadline);
    if (std::holds_alternative<std::monostate>(resolved)) break;
    if (auto* error = std::get_if<std::string>(&resolved)) {
      state = "waiting: " + *error;
    } else {
      AddressList addresses{std::get<addrinfo*>(resolved)};
      bool refused_everywhere = addresses.head != nullptr;
      std::string refusal;
      for (addrinfo* address = addresses.head; address != nullptr; address = address->ai_next) {
        const int error = connect_once(*address, deadline);
        if (error == 0) return "ready";
        if (error == ECONNREFUSED || error == ECONNRESET) {
          refusal = "failed: " + std::string(std::strerror(error));
        } else {
          refused_everywhere = false;
          if (error != ETIMEDOUT || millis_left(deadline) > 0) state = "waiting: " + std::string(std::strerror(error));
        }
        if (millis_left(deadline) == 0) break;
      }
      if (refused_everywhere) return refusal;
    }
    // Try again a little later, as a connection that is waiting does.
    poll(nullptr, 0, std::min(1000, millis_left(deadline)));
  }
  return state;
}

Outcome probe_command(const Json& input, Context& context) {
  const Json* host = key(input, "host");
  if (host == nullptr || !host->is_string() || host->get<std::string>().empty()) return failed("No host given.");
  int port = 80;
  if (const Json* given = key(input, "port"); given != nullptr && given->is_number()) {
    const double number = given->get<double>();
    const bool whole = given->is_number_integer() || (std::isfinite(number) && std::floor(number) == number);
    if (whole) {
      if (number < 0 || number > 65535) return failed("The port must be a whole number from 0 to 65535.");
      port = static_cast<int>(number);
    }
  }
  return Json{{"state", context.probe(host->get<std::string>(), port)}};
}

}  // namespace vantle::apple

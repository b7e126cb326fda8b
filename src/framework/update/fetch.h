#pragma once
// One GET over http or https (OpenSSL, the system's trusted certificates), following at most a few
// redirects, with the answer's length checked against a limit and against what arrived. Runs on the
// calling thread with an I/O context of its own; call it from a thread that may block.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantle::framework::update {

struct FetchLimits {
  std::uint64_t max_bytes = 1024 * 1024;
  int max_redirects = 3;
  std::chrono::milliseconds connect{15000};
  std::chrono::milliseconds idle{30000};  // with nothing arriving
  // Whether a redirect may lead to this URL (the first URL is the caller's own choice).
  std::function<bool(const std::string&)> allow_url;
  std::string user_agent = "Vantle";
};

struct FetchResult {
  unsigned status = 0;
  std::optional<std::uint64_t> total;  // the announced length
  std::uint64_t received = 0;
  bool cut_short = false;      // the connection ended before the announced length arrived
  bool too_large = false;      // the answer is longer than the limit
  std::string error;           // empty when an answer arrived whole
};

// Each piece of the body goes to `sink` (false stops with an error); `progress` hears (received,
// total) as pieces arrive.
using Sink = std::function<bool(std::span<const char>)>;
using Progress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

FetchResult http_get(const std::string& url, const FetchLimits& limits, const Sink& sink, const Progress& progress = {});

}  // namespace vantle::framework::update

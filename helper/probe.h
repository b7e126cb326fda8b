#pragma once
// The local-network probe: one TCP connection to a host and port, and how far it got.

#include <chrono>
#include <string>

namespace vantle::apple {

inline constexpr std::chrono::milliseconds kProbeBound{6000};

// "ready" once connected; "failed: <error>" when every address refused; "waiting: <error>" when
// the last try could not get through and nothing decisive happened before the bound; "timeout"
// when nothing at all happened. Never takes much longer than the bound.
std::string probe_tcp(const std::string& host, int port, std::chrono::milliseconds bound = kProbeBound);

}  // namespace vantle::apple

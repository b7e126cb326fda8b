#include "framework/start_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vantle::framework {
namespace {

// The process's start in ms on the boot-time clock (the clock /proc's start time counts on).
double exec_boot_ms() {
  static const double value = [] {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Fields after the name start at the state (3rd); the start time is the 22nd.
    for (int i = 3; i <= 22 && (fields >> field); ++i) {
      if (i == 22) {
        const long ticks = sysconf(_SC_CLK_TCK);
        return ticks > 0 ? std::strtod(field.c_str(), nullptr) * 1000.0 / static_cast<double>(ticks) : -1.0;
      }
    }
    return -1.0;
  }();
  return value;
}

}  // namespace

double ms_since_exec() {
  const double start = exec_boot_ms();
  if (start < 0) return -1;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - start;
}

bool start_times_on() {
  static const bool on = [] {
    const char* value = std::getenv("VANTLE_START_TIMES");
    return value && std::strcmp(value, "1") == 0;
  }();
  return on;
}

void start_mark(std::string_view what) {
  if (!start_times_on()) return;
  std::fprintf(stderr, "vantle: start +%.0f %.*s\n", ms_since_exec(), static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
}

}  // namespace vantle::framework

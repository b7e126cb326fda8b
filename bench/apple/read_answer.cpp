// How long the helper runner takes to read a 20 MB answer whole (and parse it), over 10 runs of a
// program that prints one. Prints figures; asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "apple/helper_run.h"

int main() {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/vantle-bench-apple-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path program = dir / "big-answer";
  std::ofstream(program) << "#!/bin/sh\nprintf '{\"ok\":true,\"data\":\"'; head -c 20000000 /dev/zero | tr '\\0' a; printf '\"}'\n";
  fs::permissions(program, fs::perms::owner_all);
  std::vector<double> ms;
  for (int i = 0; i < 10; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = vantle::apple::run_apple_helper_at(program, "events", nlohmann::json::object(), std::chrono::seconds(60));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!std::holds_alternative<nlohmann::json>(result)) {
      std::fprintf(stderr, "bench: the 20 MB answer was not read\n");
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("apple: 20 MB answer read whole and parsed: median %.1f ms, worst %.1f ms (aim: median under 150 ms: %s)\n", median, ms.back(),
              median < 150 ? "met" : "NOT met");
  fs::remove_all(dir);
  return 0;
}

#include <cstdio>

// The helper answers one request per run and always exits 0.
int main() {
  std::puts(R"({"ok":false,"code":"unavailable","message":"This helper is not built yet."})");
  return 0;
}

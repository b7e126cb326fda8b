// `make bench`: checking the signature of a 200 MB update (aim: at least 300 MB/s), while a GLib main
// loop on the first thread keeps turning (aim: no turn waits 16 ms or more), as the app's does while
// the updater works on its own thread.
#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/update/minisign.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The encoded length counts the closing NUL that sodium writes, so the buffer needs room for it
// and the last byte is dropped afterwards: 3 bytes give a length of 5 and a string of 4
// characters.
static std::string b64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

int main() {
  if (sodium_init() < 0) return 1;
  constexpr std::size_t kSize = 200u * 1024 * 1024;
  const fs::path file = fs::temp_directory_path() / ("vantle-bench-update-" + std::to_string(getpid()));
  // The archive and its signature, made here with a throwaway key in minisign's prehashed form.
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  crypto_generichash_state hash;
  crypto_generichash_init(&hash, nullptr, 0, 64);
  {
    // This inner block closes the stream, so the whole file is flushed before it is verified.
    std::ofstream out(file, std::ios::binary);
    std::vector<unsigned char> block(1 << 20);
    // 200 blocks of 1 MiB come to exactly kSize, hashed as they are written so that the archive is
    // never whole in memory.
    for (std::size_t done = 0; done < kSize; done += block.size()) {
      randombytes_buf(block.data(), block.size());
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      crypto_generichash_update(&hash, block.data(), block.size());
    }
  }
  unsigned char digest[64], sig[64], global[64];
  crypto_generichash_final(&hash, digest, sizeof digest);
  crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
  const std::string id = "benchkey", comment = "timestamp:0 file:bench";
  // The second signature covers the first one's 64 bytes and then the comment, so this text has to
  // equal the one placed in the signature below.
  const std::string signed_global = std::string(reinterpret_cast<char*>(sig), 64) + comment;
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signed_global.data()), signed_global.size(), sk);
  // The id must be 8 bytes: 2 + 8 + 32 makes a 42-byte key record, 56 characters in base64. The
  // finished text is then encoded once more as a whole.
  const std::string key = b64("untrusted comment: minisign public key\n" + b64("Ed" + id + std::string(reinterpret_cast<char*>(pk), 32)) + "\n");
  const std::string signature = b64("untrusted comment: bench\n" + b64("ED" + id + std::string(reinterpret_cast<char*>(sig), 64)) +
                                    "\ntrusted comment: " + comment + "\n" + b64(std::string(reinterpret_cast<char*>(global), 64)) + "\n");

  // The loop turns every millisecond; the longest wait between turns is kept.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::atomic<long long> worst_us{0};
  auto last = Clock::now();
  g_timeout_add(1, [](gpointer data) -> gboolean {
    auto* pair = static_cast<std::pair<std::atomic<long long>*, Clock::time_point*>*>(data);
    const auto now = Clock::now();
    const long long gap = std::chrono::duration_cast<std::chrono::microseconds>(now - *pair->second).count();
    // Load and store need not be one step, as this callback is the only writer.
    if (gap > pair->first->load()) pair->first->store(gap);
    *pair->second = now;
    return G_SOURCE_CONTINUE;
  }, new std::pair<std::atomic<long long>*, Clock::time_point*>(&worst_us, &last));

  std::optional<std::string> outcome;
  double seconds = 0;
  // The quit is queued as an idle source, so it runs inside the loop even if the check ends before
  // the loop starts; a direct quit then would be lost. outcome and seconds are plain variables,
  // read only after the join.
  std::thread worker([&] {
    const auto began = Clock::now();
    outcome = vantle::framework::update::verify_file(file, signature, key);
    seconds = std::chrono::duration<double>(Clock::now() - began).count();
    g_idle_add([](gpointer l) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
  });
  // Restarted here so that starting the thread is not counted as a wait; no callback can run
  // before the loop does.
  last = Clock::now();
  g_main_loop_run(loop);
  worker.join();
  fs::remove(file);
  if (outcome) {
    std::fprintf(stderr, "update: the signature did not verify: %s\n", outcome->c_str());
    return 1;
  }
  const double rate = (kSize / 1048576.0) / seconds;
  const double worst_ms = worst_us.load() / 1000.0;
  std::printf("update: a 200 MB update's signature checked at %.0f MB/s (aim >= 300 MB/s: %s); longest main-loop turn meanwhile %.1f ms (aim < 16 ms: %s)\n",
              rate, rate >= 300 ? "met" : "NOT met", worst_ms, worst_ms < 16 ? "met" : "NOT met");
  return 0;
}

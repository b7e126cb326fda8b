/*
 * Exercises the keeper that re-sends the last drawing to the bar every period, with real HTTP to a
 * FakeBar. make() gives the Keeper two callbacks: one counts and posts a request, the other asks
 * the ownership file whether this process may send. Tests fill or clear the slot with keep(), then
 * judge by what the fake bar recorded or by the sent counter.
 */
#include "busy/keeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "busy/bar_request.h"
#include "busy/ownership.h"
#include "busy/tests/fake_bar.h"
#include "busy/tests/io_thread.h"
#include "busy/tests/processes.h"

using namespace vantle::busy;
using namespace vantle::busy::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A keeper wired as in the app (real requests to the fake bar, the ownership file under a temporary
// home), with a short period.
struct KeeperFixture : ::testing::Test {
  FakeBar bar;
  IoThread io;
  fs::path home;
  std::optional<Ownership> ownership;
  // Counts attempts, not arrivals: it goes up before the request is made, so sends to an
  // unreachable bar count too.
  std::atomic<int> sent{0};

  KeeperFixture() {
    // mkdtemp fills in the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/vantle-keeper-XXXXXX";
    home = ::mkdtemp(tmpl);
    ownership.emplace(ownership_file_path(home.c_str()), OwnerIdentity{}, ::getpid());
  }
  ~KeeperFixture() override { fs::remove_all(home); }

  std::unique_ptr<Keeper> make(std::chrono::milliseconds period) {
    // Both callbacks capture the fixture, so the keeper must not outlive it; each test holds it in
    // a local that ends with the test body.
    return std::make_unique<Keeper>(
        [this](const KeepRequest& r) {
          ++sent;
          (void)busy_http_request(io.io(), {"POST", r.url, r.token, r.body}, RequestSettings{});
        },
        [this] { return ownership->owner_is_self_or_none(); }, period);
  }
  KeepRequest drawing() const {
    return {bar.origin() + "/api/display/draw", "pw", nlohmann::json{{"elements", nlohmann::json::array()}}};
  }
  void record_owner(pid_t pid) {
    // ofstream creates no folders, so the parent has to exist first.
    fs::create_directories(ownership->file()->parent_path());
    std::ofstream(*ownership->file()) << owner_json({"com.vantle.desktop", "Other", pid});
  }
};

}  // namespace

// A JSON null counts as no body, while a missing token is allowed and stays empty in the request.
TEST(KeepSlot, HoldsARequestOnlyWithBothUrlAndBody) {
  const nlohmann::json body = {{"a", 1}};
  EXPECT_EQ(keep_request_from("http://bar/api/display/draw", "t", body),
            (KeepRequest{"http://bar/api/display/draw", "t", body}));
  EXPECT_EQ(keep_request_from("http://bar/api/display/draw", std::nullopt, body)->token, std::nullopt);
  EXPECT_EQ(keep_request_from("http://bar/api/display/draw", "t", nullptr), std::nullopt);
  EXPECT_EQ(keep_request_from(std::nullopt, "t", body), std::nullopt);
}

TEST_F(KeeperFixture, RepeatsTheKeptDrawingOncePerPeriodOnOneThread) {
  const auto period = 250ms;
  auto keeper = make(period);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) keeper->keep(drawing());  // several calls, one keeper thread

  ASSERT_EQ(bar.wait_for_requests(3, 5s), 3u);
  const auto reqs = bar.requests();
  // Each send follows a full period of sleep, so the n-th request never comes before n periods.
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    // With 250 ms the bounds are 250, 500 and 750 ms; a thread per keep() call would send three
    // requests near 250 ms and fail at the second.
    EXPECT_GE(reqs[i].at - start, period * static_cast<int>(i + 1)) << "request " << i;
    EXPECT_EQ(reqs[i].method, "POST");
    EXPECT_EQ(reqs[i].target, "/api/display/draw");
    EXPECT_EQ(reqs[i].headers.at("x-api-token"), "pw");
    EXPECT_EQ(reqs[i].body, drawing().body.dump());
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The division rounds down: 760 ms / 250 ms allows 3 requests.
  EXPECT_LE(static_cast<long>(bar.requests().size()), elapsed / period);
}

TEST_F(KeeperFixture, SendsNothingWithAnEmptySlot) {
  auto keeper = make(100ms);
  keeper->keep(drawing());
  keeper->keep(std::nullopt);  // a clear before the first period ends
  // The wait spans about five periods, and the zero counter below shows that no send was even
  // tried.
  EXPECT_EQ(bar.wait_for_requests(1, 500ms), 0u);
  EXPECT_EQ(sent.load(), 0);
}

TEST_F(KeeperFixture, StaysSilentWhileAnotherLiveCopyOwnsTheBar) {
  SleepChild other;
  record_owner(other.pid());
  auto keeper = make(100ms);
  keeper->keep(drawing());
  EXPECT_EQ(bar.wait_for_requests(1, 600ms), 0u);

  other.end();  // the other copy quits: its record turns stale and the keeper takes over
  EXPECT_GE(bar.wait_for_requests(1, 3s), 1u);
}

// Nothing listens on the port, so every send fails; three attempts show that a failure neither
// ends the loop nor empties the slot.
TEST_F(KeeperFixture, KeepsRepeatingAFailingRequestWithoutChangingTheSlot) {
  auto keeper = make(100ms);
  KeepRequest unplugged{"http://127.0.0.1:" + std::to_string(FakeBar::closed_port()) + "/api/display/draw",
                        std::nullopt, nlohmann::json::object()};
  keeper->keep(unplugged);
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (sent.load() < 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  EXPECT_GE(sent.load(), 3);
  EXPECT_EQ(keeper->kept(), unplugged);
}

TEST_F(KeeperFixture, WaitsTheRealFifteenSecondsBeforeTheFirstRepeat) {
  auto keeper = make(kKeepPeriod);
  const auto start = std::chrono::steady_clock::now();
  keeper->keep(drawing());
  // Asserted, because the lines below index the first request.
  ASSERT_EQ(bar.wait_for_requests(1, 20s), 1u);
  EXPECT_GE(bar.requests()[0].at - start, 15s);
  EXPECT_LT(bar.requests()[0].at - start, 18s);
}

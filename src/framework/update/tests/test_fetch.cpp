// The fetch against a loopback server answering raw HTTP: whole answers with progress, an answer cut
// short, answers past the limit, and redirects up to the limit.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <boost/asio.hpp>

#include "framework/update/fetch.h"

namespace vantle::framework::update {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Answers each request by its path with raw bytes; closes the connection after each answer.
class RawServer {
 public:
  // Port 0 lets the system pick a free port, which url() reads back. The acceptor listens as soon
  // as it is built, so a request sent before the thread reaches accept waits in the queue. The
  // thread starts in the body, once the members it reads, stop_ among them, are initialised.
  explicit RawServer(std::map<std::string, std::function<std::string(const std::string&)>> routes)
      : routes_(std::move(routes)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
  }
  // Setting stop_ does not wake a thread blocked in accept, so a throwaway connection does.
  // serve() then sees stop_ and returns, and the join ends before the members it uses are
  // destroyed.
  ~RawServer() {
    stop_ = true;
    boost::system::error_code ignored;
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
  }
  int requests() const { return requests_; }

 private:
  // Handles one connection at a time on the server's own thread. A request whose head cannot be
  // read is dropped and the loop goes on.
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) return;
      asio::streambuf buffer;
      asio::read_until(socket, buffer, "\r\n\r\n", ec);
      if (ec) continue;
      std::string head{asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data())};
      // For "GET /whole HTTP/1.1" the first blank is at 3, so the path starts at 4 and runs to the
      // next blank: "/whole".
      const auto start = head.find(' ') + 1;
      const std::string path = head.substr(start, head.find(' ', start) - start);
      ++requests_;
      const auto route = routes_.find(path);
      // A route is given the server's base address, since the port is not known when the routes
      // are written.
      const std::string answer = route == routes_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                                         : route->second(url(""));
      // Write errors are ignored: a client that stops at its limit may hang up before the whole
      // answer is sent.
      asio::write(socket, asio::buffer(answer), ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
    }
  }

  std::map<std::string, std::function<std::string(const std::string&)>> routes_;
  // Must stay above acceptor_, which is built from it and has to be destroyed before it.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string redirect(const std::string& to) { return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n"; }

struct Got {
  FetchResult result;
  std::string body;
  std::vector<std::uint64_t> progress;
};

// Gathers the body and the received counts through the two callbacks; the optional size given with
// each count is ignored.
Got get(const std::string& url, FetchLimits limits = {}) {
  Got got;
  got.result = http_get(
      url, limits,
      [&](std::span<const char> piece) {
        got.body.append(piece.data(), piece.size());
        return true;
      },
      [&](std::uint64_t received, std::optional<std::uint64_t>) { got.progress.push_back(received); });
  return got;
}

// Above the 1000 byte limit one test sets, even with 65536 bytes of slack, and below the 1048576
// others allow.
const std::string kBig(300000, 'z');

// One server shared by the tests, started on first use and stopped at exit. The redirects form a
// chain, /r0 to /r1 to /r2 to /r3 to /whole, with both full addresses and bare paths as targets.
// "/cut" announces 300000 bytes but sends 1000, and "/chunked-cut" leaves out the closing zero
// chunk.
RawServer& server() {
  static RawServer s({
      {"/whole", [](const std::string&) { return ok(kBig); }},
      {"/cut", [](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + kBig.substr(0, 1000); }},
      {"/unsized", [](const std::string&) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBig; }},
      {"/chunked-cut", [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"); }},
      {"/nothing", [](const std::string&) { return std::string("HTTP/1.1 204 No Content\r\n\r\n"); }},
      {"/r1", [](const std::string& base) { return redirect(base + "/r2"); }},
      {"/r2", [](const std::string&) { return redirect("/r3"); }},
      {"/r3", [](const std::string& base) { return redirect(base + "/whole"); }},
      {"/r0", [](const std::string&) { return redirect("/r1"); }},
      {"/away", [](const std::string&) { return redirect("http://example.com/x"); }},
  });
  return s;
}

TEST(Fetch, TakesAWholeAnswerWithItsProgress) {
  FetchLimits limits;
  limits.max_bytes = 1 << 20;
  const auto got = get(server().url("/whole"), limits);
  EXPECT_EQ(got.result.error, "");
  EXPECT_EQ(got.result.status, 200u);
  EXPECT_EQ(got.result.total, kBig.size());
  EXPECT_EQ(got.result.received, kBig.size());
  EXPECT_TRUE(got.body == kBig) << got.body.size();
  // At least a first report of 0 and a last one of the full size.
  ASSERT_GE(got.progress.size(), 2u);
  EXPECT_EQ(got.progress.front(), 0u);
  EXPECT_EQ(got.progress.back(), kBig.size());
}

TEST(Fetch, TellsAnAnswerCutShort) {
  FetchLimits limits;
  limits.max_bytes = 1 << 20;
  for (const char* path : {"/cut", "/chunked-cut"}) {
    const auto got = get(server().url(path), limits);
    EXPECT_TRUE(got.result.cut_short) << path;
    EXPECT_FALSE(got.result.error.empty()) << path;
  }
}

TEST(Fetch, RefusesAnswersPastTheLimitWithOrWithoutALength) {
  FetchLimits limits;
  limits.max_bytes = 1000;
  // "/whole" announces a length that is already too large; "/unsized" has none, so the excess
  // shows only while reading. The slack allows for one piece of up to 65536 bytes past the limit,
  // still far below the 300000 sent.
  for (const char* path : {"/whole", "/unsized"}) {
    const auto got = get(server().url(path), limits);
    EXPECT_TRUE(got.result.too_large) << path;
    EXPECT_LE(got.body.size(), 1000u + (1 << 16)) << path;
  }
}

TEST(Fetch, AnswersNoContentWithNoBody) {
  const auto got = get(server().url("/nothing"));
  EXPECT_EQ(got.result.error, "");
  EXPECT_EQ(got.result.status, 204u);
  EXPECT_EQ(got.body, "");
}

TEST(Fetch, FollowsThreeRedirectsButNotFour) {
  FetchLimits limits;
  limits.max_bytes = 1 << 20;
  // Entering the chain at /r1 takes three redirects to reach /whole; entering at /r0 takes four.
  const auto three = get(server().url("/r1"), limits);
  EXPECT_EQ(three.result.error, "");
  EXPECT_TRUE(three.body == kBig) << three.body.size();
  const auto four = get(server().url("/r0"), limits);
  EXPECT_EQ(four.result.error, "too many redirects");
  EXPECT_EQ(four.body, "");
}

TEST(Fetch, RefusesARedirectToAnAddressNotAllowed) {
  FetchLimits limits;
  // Lets the first request through to the loopback server, so the refusal comes from the
  // redirect's target.
  limits.allow_url = [](const std::string& u) { return u.starts_with("http://127.0.0.1:"); };
  const auto got = get(server().url("/away"), limits);
  EXPECT_NE(got.result.error.find("not allowed"), std::string::npos);
}

TEST(Fetch, TellsAnAddressNobodyAnswers) {
  tcp::acceptor closed(*new asio::io_context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  // Closing the acceptor leaves a port with no listener, so connecting there fails. The port is
  // read first, because a closed acceptor has no local endpoint.
  const auto port = closed.local_endpoint().port();
  closed.close();
  const auto got = get("http://127.0.0.1:" + std::to_string(port) + "/x");
  EXPECT_NE(got.result.error.find("could not connect"), std::string::npos) << got.result.error;
}

}  // namespace
}  // namespace vantle::framework::update

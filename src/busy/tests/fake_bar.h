#pragma once
// A stand-in BUSY Bar on 127.0.0.1 for the tests: the HTTP display API with scripted answers, the cloud
// API path with its bearer check, and the status WebSocket that pushes protobuf messages on command.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace vantle::busy::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::chrono::steady_clock::time_point at;  // when it arrived
  bool has(const std::string& name) const { return headers.count(name) > 0; }
};

// How the bar answers the next HTTP request.
struct Scripted {
  enum class Kind { Reply, StallBody, NoAnswer, Redirect };
  Kind kind = Kind::Reply;
  unsigned status = 200;
  std::string content_type = "application/json";
  std::string body = R"({"result":"OK"})";
  std::string location;  // Redirect

  static Scripted reply(unsigned status, std::string body, std::string content_type = "application/json") {
    return {Kind::Reply, status, std::move(content_type), std::move(body), {}};
  }
  // Sends the status and headers (announcing 100 bytes) and a little of the body, then nothing more.
  static Scripted stall_body(unsigned status) { return {Kind::StallBody, status, "text/plain", "partial", {}}; }
  // Reads the request and never answers.
  static Scripted no_answer() { return {Kind::NoAnswer, 0, {}, {}, {}}; }
  static Scripted redirect(unsigned status, std::string location) {
    return {Kind::Redirect, status, "text/plain", "", std::move(location)};
  }
};

class FakeBar {
 public:
  enum class StreamMode {
    Normal,    // reads the stream, answers pings with pongs
    Silent,    // accepts, then neither reads nor sends: no pongs
    Dropping,  // closes every connection right after the handshake
  };

  FakeBar();
  ~FakeBar();
  FakeBar(const FakeBar&) = delete;
  FakeBar& operator=(const FakeBar&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // --- HTTP ---
  void script(Scripted answer);  // queued; once the queue is empty the default reply is used
  // Requests under "/busybar" must carry "Authorization: Bearer <token>", else 401.
  void set_cloud_token(std::string token);
  std::vector<RecordedRequest> requests() const;
  // Waits until at least `count` requests arrived (or the time is up); answers how many did.
  std::size_t wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

  // --- status stream ---
  void set_stream_mode(StreamMode mode);
  // Sends a binary message to every open stream connection.
  void push(const std::string& bytes);
  // Closes every open stream connection.
  void drop_streams();
  int streams_accepted() const { return accepted_.load(); }
  int streams_open() const { return open_.load(); }
  int pings_received() const { return pings_.load(); }
  std::vector<std::string> first_messages() const;
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) const;

  // A loopback port where nothing listens.
  static std::uint16_t closed_port();

 private:
  struct Session;
  void start_accept();
  void serve(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Scripted> script_;
  std::string cloud_token_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> first_messages_;
  StreamMode mode_ = StreamMode::Normal;
  std::set<std::shared_ptr<Session>> sessions_;  // touched on the io thread only
  std::vector<std::shared_ptr<void>> held_;      // stalled connections, kept open until the end

  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
  std::atomic<int> pings_{0};
};

}  // namespace vantle::busy::testing

/*
 * Runs a small HTTP and WebSocket server on a loopback port, on a thread of its own. Each accepted
 * connection becomes a coroutine in serve, which reads one request and either keeps it as a status
 * stream or records it and plays the next scripted answer. Streams and held sockets are handled on
 * the io_ thread, so calls from a test reach them through post. Recorded requests, the script, the
 * cloud token and the stream mode are shared with the test under mutex_, and changed_ wakes
 * whoever waits for progress.
 */
#include <utility>  // before asio: its coroutine support needs std::exchange

#include "busy/tests/fake_bar.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace vantle::busy::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One status stream with its queue of outgoing messages. Beast allows one write at a time on a
// stream, so writing marks that one is under way and later messages wait in outbox.
struct FakeBar::Session : std::enable_shared_from_this<Session> {
  explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
  websocket::stream<tcp::socket> ws;
  std::deque<std::string> outbox;
  bool writing = false;

  void send(std::string bytes) {
    outbox.push_back(std::move(bytes));
    if (!writing) write_next();
  }
  void write_next() {
    writing = true;
    ws.binary(true);
    // The buffer points into the front string, so that entry is popped only after the write has
    // ended; pushing more to a deque does not move it. self keeps the session alive until then.
    ws.async_write(asio::buffer(outbox.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->outbox.pop_front();
      if (ec || self->outbox.empty()) {
        self->writing = false;
        // After an error the connection is of no more use, so the waiting messages are dropped.
        if (ec) self->outbox.clear();
        return;
      }
      self->write_next();
    });
  }
  // Closes the TCP connection without a WebSocket closing handshake, so the client sees a sudden
  // loss. A pending read then ends with an error, which lets the loop in serve clean up.
  void close() {
    beast::error_code ignored;
    ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    ws.next_layer().close(ignored);
  }
};

FakeBar::FakeBar() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  // Comes before the thread starts, because run() returns at once when there is nothing to do.
  start_accept();
  thread_ = std::thread([this] { io_.run(); });
}

FakeBar::~FakeBar() {
  // The sockets belong to the io_ thread, so they are closed there and not from the thread that
  // destroys the bar.
  asio::post(io_, [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    for (const auto& s : sessions_) s->close();
    sessions_.clear();
    held_.clear();
  });
  // Let the closes settle, then stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  io_.stop();
  thread_.join();
}

void FakeBar::start_accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Closing the acceptor ends the pending accept with an error, and not starting another one
    // ends the chain.
    if (ec) return;
    serve(std::move(socket));
    start_accept();
  });
}

// Returns without waiting for the exchange, so a stalled connection does not keep others from
// being accepted. The lambda owns the socket, and co_spawn keeps the lambda until the coroutine
// ends; a plain co_return thus closes the connection unless the socket was moved on.
void FakeBar::serve(tcp::socket socket) {
  asio::co_spawn(
      io_,
      [this, socket = std::move(socket)]() mutable -> asio::awaitable<void> {
        beast::error_code ec;
        beast::flat_buffer buffer;
        http::request<http::string_body> req;
        co_await http::async_read(socket, buffer, req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;

        if (websocket::is_upgrade(req)) {
          if (req.target() != "/api/status/ws") co_return;
          auto session = std::make_shared<Session>(std::move(socket));
          // Beast calls this while a read is in progress, so pings are counted for streams that
          // reach the read loop below.
          session->ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::ping) ++pings_;
          });
          co_await session->ws.async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
          if (ec) co_return;
          StreamMode mode;
          {
            // Copies the mode in a small scope so that the lock is not held across a co_await.
            std::lock_guard lock(mutex_);
            mode = mode_;
          }
          // Counts each completed handshake, whatever the mode, while open_ counts the streams
          // being read.
          ++accepted_;
          changed_.notify_all();
          if (mode == StreamMode::Dropping) {
            session->close();
            co_return;
          }
          sessions_.insert(session);
          if (mode == StreamMode::Silent) co_return;  // held open by sessions_, never read

          ++open_;
          changed_.notify_all();
          bool first = true;
          for (;;) {
            beast::flat_buffer message;
            // Reading goes on after the first message, because the read is what handles pings and
            // notices a closed connection.
            co_await session->ws.async_read(message, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            if (first) {
              std::lock_guard lock(mutex_);
              first_messages_.push_back(beast::buffers_to_string(message.data()));
              first = false;
            }
            changed_.notify_all();
          }
          sessions_.erase(session);
          --open_;
          changed_.notify_all();
          co_return;
        }

        RecordedRequest record;
        record.method = std::string(req.method_string());
        record.target = std::string(req.target());
        for (const auto& field : req) {
          std::string name(field.name_string());
          // HTTP header names ignore case, so one spelling is stored for lookups. tolower needs
          // the unsigned char: a negative value would be undefined.
          std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
          record.headers[name] = std::string(field.value());
        }
        record.body = req.body();
        record.at = std::chrono::steady_clock::now();

        Scripted answer;
        {
          std::lock_guard lock(mutex_);
          const bool cloud = record.target.rfind("/busybar", 0) == 0;
          const auto auth = record.headers.find("authorization");
          // A refused cloud request does not use up a scripted answer. Without a cloud token set,
          // each /busybar path is refused.
          if (cloud && (cloud_token_.empty() || auth == record.headers.end() || auth->second != "Bearer " + cloud_token_)) {
            answer = Scripted::reply(401, R"({"error":"unauthorized"})");
          } else if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
          }
          // Recorded before the answer goes out, so a test that has its answer finds the request
          // in requests().
          requests_.push_back(std::move(record));
        }
        changed_.notify_all();

        // Shared so that held_ can keep the socket open after the coroutine ends. Otherwise the
        // client would see the connection close instead of silence.
        auto shared_socket = std::make_shared<tcp::socket>(std::move(socket));
        switch (answer.kind) {
          case Scripted::Kind::NoAnswer:
            asio::post(io_, [this, shared_socket] { held_.push_back(shared_socket); });
            co_return;
          case Scripted::Kind::StallBody: {
            // Promises 100 bytes and sends only the scripted body, so with a shorter one the
            // client keeps waiting for the rest.
            const std::string head = "HTTP/1.1 " + std::to_string(answer.status) +
                                     " OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n" + answer.body;
            co_await asio::async_write(*shared_socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
            asio::post(io_, [this, shared_socket] { held_.push_back(shared_socket); });
            co_return;
          }
          case Scripted::Kind::Redirect:
          case Scripted::Kind::Reply: {
            http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
            if (answer.kind == Scripted::Kind::Redirect) res.set(http::field::location, answer.location);
            // HTTP allows no body with 204 and 304.
            if (answer.status != 204 && answer.status != 304) {
              res.set(http::field::content_type, answer.content_type);
              res.body() = answer.body;
            }
            // The coroutine reads one request per connection, so the client is told not to reuse
            // it. prepare_payload sets the length from the body and has to follow it.
            res.keep_alive(false);
            res.prepare_payload();
            co_await http::async_write(*shared_socket, res, asio::redirect_error(asio::use_awaitable, ec));
            shared_socket->shutdown(tcp::socket::shutdown_send, ec);
            co_return;
          }
        }
      },
      asio::detached);
}

void FakeBar::script(Scripted answer) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(answer));
}

void FakeBar::set_cloud_token(std::string token) {
  std::lock_guard lock(mutex_);
  cloud_token_ = std::move(token);
}

std::vector<RecordedRequest> FakeBar::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Returns the count at the end of the wait, which is below the one asked for if the limit ran out.
std::size_t FakeBar::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  return requests_.size();
}

// Read once per stream, after its handshake, so streams already open keep their mode.
void FakeBar::set_stream_mode(StreamMode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

void FakeBar::push(const std::string& bytes) {
  // Copies the bytes, since the handler runs after the caller has moved on.
  asio::post(io_, [this, bytes] {
    for (const auto& s : sessions_) s->send(bytes);
  });
}

void FakeBar::drop_streams() {
  asio::post(io_, [this] {
    // Closing does not change sessions_ during this loop: the erase happens later, when the
    // pending read has failed.
    for (const auto& s : sessions_) s->close();
  });
}

std::vector<std::string> FakeBar::first_messages() const {
  std::lock_guard lock(mutex_);
  return first_messages_;
}

// Calls the condition without holding mutex_, so it may use methods that lock it, such as
// requests(). Waking at least every 10 ms also catches changes that nobody signals, and the last
// call covers one that comes just at the limit.
bool FakeBar::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
  return condition();
}

// Lets the system pick a free port, then closes the listener, so a connection to that port is
// refused.
std::uint16_t FakeBar::closed_port() {
  asio::io_context io;
  tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = a.local_endpoint().port();
  a.close();
  return port;
}

}  // namespace vantle::busy::testing

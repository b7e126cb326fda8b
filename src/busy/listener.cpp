#include "busy/listener.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "busy/bar_input.h"

namespace vantle::busy {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using diag::LogLevel;

std::optional<std::string> listen_host(const std::optional<std::string>& address) {
  if (!address) return std::nullopt;
  std::string_view a = *address;
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = a.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  a = a.substr(first, a.find_last_not_of(kSpace) - first + 1);
  while (!a.empty() && a.back() == '/') a.remove_suffix(1);
  constexpr std::string_view kHttp = "http://";
  if (a.substr(0, kHttp.size()) != kHttp) return std::nullopt;
  return std::string(a.substr(kHttp.size()));
}

namespace {

// Host and port of "host", "host:port" or "[v6]:port"; port 80 unless named.
std::pair<std::string, std::string> split_host(const std::string& host) {
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    const std::string name = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':')
      return {name, host.substr(close + 2)};
    return {name, "80"};
  }
  const auto colon = host.rfind(':');
  if (colon == std::string::npos) return {host, "80"};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

// Runs handlers until `done()` holds or the time is up; answers done().
template <typename Done>
bool run_until(asio::io_context& io, Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (io.stopped()) io.restart();
    if (io.run_one_until(deadline) == 0) {
      if (std::chrono::steady_clock::now() >= deadline || io.stopped()) break;
    }
  }
  return done();
}

using Stream = websocket::stream<beast::tcp_stream>;

// TCP connection and the opening handshake, bounded by `limit`. Empty text on success.
std::string connect_stream(asio::io_context& io, Stream& ws, tcp::resolver& resolver, const std::string& host,
                           std::chrono::milliseconds limit) {
  const auto [name, port] = split_host(host);
  bool finished = false;
  beast::error_code result;
  beast::get_lowest_layer(ws).expires_after(limit);
  resolver.async_resolve(name, port, [&](beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) {
      result = ec;
      finished = true;
      return;
    }
    beast::get_lowest_layer(ws).async_connect(results, [&, host](beast::error_code ec, const tcp::endpoint&) {
      if (ec) {
        result = ec;
        finished = true;
        return;
      }
      ws.async_handshake(host, std::string(kStatusStreamPath), [&](beast::error_code ec) {
        result = ec;
        finished = true;
      });
    });
  });
  if (!run_until(io, [&] { return finished; }, limit + std::chrono::milliseconds(200))) {
    resolver.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    io.restart();
    io.run();  // let the cancelled steps finish before their state goes away
    return "connection timed out";
  }
  if (result) return result.message();
  beast::get_lowest_layer(ws).expires_never();
  return {};
}

}  // namespace

StatusListener::StatusListener(ListenerHooks hooks, ListenerTimings timings)
    : hooks_(std::move(hooks)), timings_(timings), ledger_(timings.ledger) {}

StatusListener::~StatusListener() {
  ++generation_;
  std::lock_guard lock(workers_lock_);
  for (auto& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

void StatusListener::log(LogLevel level, const std::string& text) const {
  if (hooks_.log) hooks_.log(level, text);
}

void StatusListener::listen(const std::optional<std::string>& address) {
  const std::uint64_t generation = ++generation_;
  const auto host = listen_host(address);
  if (hooks_.set_listening) hooks_.set_listening(host.has_value());
  if (!host) return;
  log(LogLevel::Info, "listening to the bar at " + *host);

  std::lock_guard lock(workers_lock_);
  // Join the listeners that have already ended; the others end on their own soon.
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load()) return false;
    w.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([this, h = *host, generation, done] {
                        run(h, generation);
                        done->store(true);
                      }),
                      done});
}

void StatusListener::handled(std::uint64_t seq, std::string_view outcome) {
  const LogLine line = ledger_.answer(seq, outcome, SteadyClock::now());
  log(line.level, line.text);
}

void StatusListener::forward(const std::string& binary) {
  const auto events =
      decode_status_message(Bytes(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
  if (events.empty()) return;
  const bool may_drive = !hooks_.may_drive || hooks_.may_drive();
  for (const auto& event : events) {
    const std::uint64_t seq = seq_.fetch_add(1) + 1;
    const std::string press = "press #" + std::to_string(seq) + " (" + describe(event) + ")";
    if (!may_drive) {
      log(LogLevel::Debug, press + " ignored: another Vantle drives the bar");
      continue;
    }
    log(LogLevel::Debug, press + " sent to the window");
    ledger_.add(describe(event), SteadyClock::now(), seq);
    if (hooks_.emit) {
      try {
        hooks_.emit(std::string(kInputEvent), input_payload(event, seq));
      } catch (...) {
        // an emission error is not the listener's to handle
      }
    }
  }
}

void StatusListener::sweep() {
  const auto noted = ledger_.sweep(SteadyClock::now());
  if (noted.empty()) return;
  std::optional<WindowState> window;
  try {
    if (hooks_.main_window) window = hooks_.main_window();
  } catch (...) {
    window = WindowState{};  // a query that fails counts as false
  }
  for (const auto& line : unanswered_lines(noted, describe_main_window(window))) log(line.level, line.text);
}

void StatusListener::run(std::string host, std::uint64_t generation) {
  const auto retired = [&] { return generation_.load() != generation; };
  // Waits `steps` steps, checking the generation before each; false when this listener is retired.
  const auto wait = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      if (retired()) return false;
      std::this_thread::sleep_for(timings_.wait_step);
    }
    return !retired();
  };
  bool failure_logged = false;

  while (!retired()) {
    asio::io_context io;
    tcp::resolver resolver(io);
    Stream ws(io);
    const std::string error = connect_stream(io, ws, resolver, host, timings_.connect_limit);
    if (!error.empty()) {
      if (!failure_logged) {
        log(LogLevel::Info, "can't reach the bar (" + error + "); trying again every 5 s");
        failure_logged = true;
      }
      if (!wait(timings_.wait_steps_after_error)) return;
      continue;
    }

    ws.read_message_max(1 << 20);  // status messages are small
    log(LogLevel::Info, "connected to the bar's status stream");
    auto last_incoming = SteadyClock::now();
    auto last_ping = last_incoming;
    ws.control_callback([&](websocket::frame_type, beast::string_view) { last_incoming = SteadyClock::now(); });

    bool writing = true;
    beast::error_code write_error;
    ws.text(true);
    ws.async_write(asio::buffer(kEnableMessage.data(), kEnableMessage.size()), [&](beast::error_code ec, std::size_t) {
      writing = false;
      write_error = ec;
    });
    run_until(io, [&] { return !writing; }, timings_.write_timeout);  // a failure to send is ignored
    write_error = {};

    bool reading = false, read_done = false;
    beast::error_code read_error;
    beast::flat_buffer buffer;
    std::string leave_message;
    int wait_steps = timings_.wait_steps_after_error;

    for (;;) {
      if (retired()) {
        wait_steps = 0;
        break;
      }
      const auto now = SteadyClock::now();
      const auto silence = now - last_incoming;
      if (silence < timings_.silence_limit && now - last_ping >= timings_.ping_every) {
        last_ping = now;
        if (!writing) {  // a ping still under way from a stalled socket is not stacked
          writing = true;
          ws.async_ping({}, [&](beast::error_code ec) {
            writing = false;
            write_error = ec;
          });
          run_until(io, [&] { return !writing; }, timings_.write_timeout);  // a time-out is ignored
          if (!writing && write_error) {
            leave_message = "stream closed: " + write_error.message();
            break;
          }
        }
      } else if (silence >= timings_.silence_limit) {
        leave_message = "nothing from the bar for " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(silence).count()) +
                        " s: connecting again";
        wait_steps = timings_.wait_steps_after_silence;
        break;
      }

      if (!reading && !read_done) {
        reading = true;
        ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
          reading = false;
          read_done = true;
          read_error = ec;
        });
      }
      if (run_until(io, [&] { return read_done; }, timings_.read_timeout)) {
        read_done = false;
        if (read_error) {
          leave_message = "stream closed: " + read_error.message();
          break;
        }
        last_incoming = SteadyClock::now();
        if (ws.got_binary()) forward(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
      }
      sweep();
    }

    if (!leave_message.empty()) log(LogLevel::Info, leave_message);
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).socket().close(ignored);
    io.restart();
    io.run();  // the pending read and ping end with the socket
    failure_logged = false;
    if (!wait(wait_steps)) return;
  }
}

}  // namespace vantle::busy

// vantle-fake-bar: the stand-in bar as a program, for the end-to-end suites. The bar listens on one
// loopback port (its HTTP display API and status stream); a control API on another loopback port
// lets a test read what the bar was sent and press its keys:
//
//   GET  /requests   every HTTP request the bar received: [{method, target, headers, body}]
//   GET  /drawings   the drawing each application has up, its elements by id: {app: {id: element}}
//   POST /push       {"kind": "key", "key": 2, "down": true} or {"kind": "dial", "step": 1}
//   GET  /streams    how many status streams are open now
//
// On start it prints one line {"bar": <port>, "control": <port>} and runs until its input closes
// or it is ended by a signal.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "busy/tests/fake_bar.h"
#include "busy/tests/pb_encode.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;
using vantle::busy::testing::FakeBar;

namespace {

json body_json(const std::string& text) {
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_discarded() ? json(text) : parsed;
}

// The application named in a target's query ("application_name=<name>"), or empty.
std::string application_of(const std::string& target) {
  const std::string key = "application_name=";
  const auto at = target.find(key);
  if (at == std::string::npos) return {};
  const auto end = target.find('&', at);
  return target.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

json requests_of(const FakeBar& bar) {
  json out = json::array();
  for (const auto& r : bar.requests()) {
    json headers = json::object();
    for (const auto& [name, value] : r.headers) headers[name] = value;
    out.push_back({{"method", r.method}, {"target", r.target}, {"headers", headers}, {"body", body_json(r.body)}});
  }
  return out;
}

// Replays the display requests: a POST puts an application's drawing up, a DELETE takes it down.
json drawings_of(const FakeBar& bar) {
  json out = json::object();
  for (const auto& r : bar.requests()) {
    const auto path = r.target.substr(0, r.target.find('?'));
    if (path != "/api/display/draw" && path != "/busybar/display/draw") continue;
    if (r.method == "DELETE") {
      out.erase(application_of(r.target));
      continue;
    }
    if (r.method != "POST") continue;
    json body = body_json(r.body);
    if (!body.is_object() || !body.contains("application_name") || !body["application_name"].is_string()) continue;
    json elements = json::object();
    if (body.contains("elements") && body["elements"].is_array()) {
      for (const auto& e : body["elements"])
        if (e.is_object() && e.contains("id") && e["id"].is_string()) elements[e["id"].get<std::string>()] = e;
    }
    out[body["application_name"].get<std::string>()] = elements;
  }
  return out;
}

// The status message for one key or dial event; empty when the request is not one.
std::string event_bytes(const json& event) {
  using namespace vantle::busy::testing;
  if (!event.is_object() || !event.contains("kind")) return {};
  if (event["kind"] == "key" && event.contains("key") && event["key"].is_number_unsigned())
    return status_with(key_event(event["key"].get<std::uint64_t>(), event.value("down", true) ? 0 : 1));
  if (event["kind"] == "dial" && event.contains("step") && event["step"].is_number_integer())
    return status_with(dial_event(event["step"].get<int>() > 0 ? 2 : 1));
  return {};
}

http::response<http::string_body> answer(FakeBar& bar, const http::request<http::string_body>& req) {
  http::response<http::string_body> res{http::status::ok, req.version()};
  res.set(http::field::content_type, "application/json");
  res.keep_alive(false);
  const std::string target(req.target());
  json body = nullptr;
  if (req.method() == http::verb::get && target == "/requests") {
    body = requests_of(bar);
  } else if (req.method() == http::verb::get && target == "/drawings") {
    body = drawings_of(bar);
  } else if (req.method() == http::verb::get && target == "/streams") {
    body = {{"open", bar.streams_open()}};
  } else if (req.method() == http::verb::post && target == "/push") {
    const std::string bytes = event_bytes(json::parse(req.body(), nullptr, false));
    if (bytes.empty()) {
      res.result(http::status::bad_request);
      body = {{"error", "a key {kind, key, down} or a dial {kind, step}"}};
    } else {
      bar.push(bytes);
      body = {{"pushed", true}, {"streams", bar.streams_open()}};
    }
  } else {
    res.result(http::status::not_found);
    body = {{"error", "not found"}};
  }
  res.body() = body.dump();
  res.prepare_payload();
  return res;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  FakeBar bar;
  asio::io_context io;
  tcp::acceptor control(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::cout << json{{"bar", bar.port()}, {"control", control.local_endpoint().port()}}.dump() << std::endl;

  std::thread server([&] {
    for (;;) {
      beast::error_code ec;
      tcp::socket socket(io);
      control.accept(socket, ec);
      if (ec) return;
      beast::flat_buffer buffer;
      http::request<http::string_body> req;
      http::read(socket, buffer, req, ec);
      if (ec) continue;
      http::write(socket, answer(bar, req), ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
    }
  });
  server.detach();

  // Runs until the test closes its end of our input (or ends us).
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  std::_Exit(0);
}

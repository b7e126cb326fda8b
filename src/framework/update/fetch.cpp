/*
 * Fetches a URL by running one coroutine per hop on an I/O context that http_get drives to its
 * end. one_hop resolves, connects and, for https, does the handshake; talk then sends the request
 * and feeds the body to the sink. All three share one FetchResult by reference: a non-empty error
 * in it means the hop failed, and http_get tests that before it looks at the status. A redirect's
 * target comes back in the Hop, and http_get checks it before starting the next round.
 */
#include "framework/update/fetch.h"

#include <openssl/ssl.h>

#include <array>
#include <limits>
#include <memory>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "framework/update/feed.h"

namespace vantle::framework::update {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// What http_get needs to choose between returning and going on. Status 0 means that no response
// header was read.
struct Hop {
  unsigned status = 0;
  std::string location;  // for a redirect
};

// `stream` carries the HTTP bytes and `tcp_layer` holds the timer. For plain http they are the
// same object; for https `tcp_layer` is the socket layer under the encryption.
template <class Stream>
asio::awaitable<Hop> talk(Stream& stream, beast::tcp_stream& tcp_layer, const UrlParts& url, const FetchLimits& limits,
                              const Sink& sink, const Progress& progress, FetchResult& result) {
  beast::error_code ec;
  http::request<http::empty_body> req{http::verb::get, url.target, 11};
  const bool ipv6 = url.host.find(':') != std::string::npos;
  // A default port is left out of the Host header: port 443 over https sends "host", port 8443
  // sends "host:8443".
  const bool default_port = url.port == (url.tls ? "443" : "80");
  req.set(http::field::host, (ipv6 ? "[" + url.host + "]" : url.host) + (default_port ? "" : ":" + url.port));
  req.set(http::field::user_agent, limits.user_agent);
  req.set(http::field::accept, "*/*");
  req.set(http::field::connection, "close");
  // A deadline is a fixed point in time, so it is set again before each wait. That makes it a
  // limit on silence rather than on the whole transfer.
  tcp_layer.expires_after(limits.idle);
  co_await http::async_write(stream, req, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    result.error = ec.message();
    co_return Hop{};
  }
  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> parser;
  // The parser's built-in limit would otherwise end a large download. The limit is applied below,
  // to the announced length and to the bytes counted.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());  // the caller's own limit holds
  tcp_layer.expires_after(limits.idle);
  co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    result.error = ec.message();
    co_return Hop{};
  }
  Hop hop;
  hop.status = parser.get().result_int();
  // A redirect's body is not read, so the sink and the progress callback hear nothing of it.
  if (hop.status >= 300 && hop.status < 400) {
    hop.location = std::string(parser.get()[http::field::location]);
    co_return hop;
  }
  // An answer announced as too long is refused before any of its body is passed on. Without an
  // announced length, the count in the loop does this work.
  if (auto length = parser.content_length()) {
    result.total = *length;
    if (*length > limits.max_bytes) {
      result.too_large = true;
      result.error = "the answer is too large";
      co_return hop;
    }
  }
  if (progress) progress(0, result.total);
  std::array<char, 1 << 16> chunk{};
  while (!parser.is_done()) {
    // The parser writes into `chunk` and lowers `size` to the room left, so both are reset for
    // each read. With 65536 bytes offered and 60000 left, 5536 have arrived.
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    tcp_layer.expires_after(limits.idle);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    // need_buffer only says that the chunk is full; the next round offers it again.
    if (ec == http::error::need_buffer) ec = {};
    // Worked out before `ec` is handled, so bytes that arrive together with an error still count
    // and reach the sink.
    const std::size_t got = chunk.size() - parser.get().body().size;
    if (got > 0) {
      result.received += got;
      // Checked before the sink is called, so the sink never gets more than max_bytes in one hop.
      if (result.received > limits.max_bytes) {
        result.too_large = true;
        result.error = "the answer is too large";
        co_return hop;
      }
      if (!sink(std::span<const char>(chunk.data(), got))) {
        result.error = "the answer could not be kept";
        co_return hop;
      }
      if (progress) progress(result.received, result.total);
    }
    if (ec) {
      // These errors mean that the peer stopped early, which is reported apart from other
      // failures. stream_truncated is a TLS connection closed without its closing notice.
      if (ec == http::error::partial_message || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated ||
          ec == asio::error::connection_reset) {
        result.cut_short = true;
        result.error = "the connection ended early";
      } else {
        result.error = ec.message();
      }
      co_return hop;
    }
  }
  if (result.total && result.received != *result.total) {
    result.cut_short = true;
    result.error = "the connection ended early";
  }
  co_return hop;
}

asio::awaitable<Hop> one_hop(const UrlParts& url, const FetchLimits& limits, const Sink& sink, const Progress& progress,
                             FetchResult& result) {
  auto ex = co_await asio::this_coro::executor;
  beast::error_code ec;
  tcp::resolver resolver(ex);
  const auto endpoints = co_await resolver.async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    result.error = "the address could not be found: " + ec.message();
    co_return Hop{};
  }
  if (!url.tls) {
    beast::tcp_stream stream(ex);
    stream.expires_after(limits.connect);
    co_await stream.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      result.error = "could not connect: " + ec.message();
      co_return Hop{};
    }
    co_return co_await talk(stream, stream, url, limits, sink, progress, result);
  }
  // The context and the stream live in this coroutine's frame, so they last until the awaited talk
  // has finished.
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.set_default_verify_paths();
  tls.set_verify_mode(asio::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ex, tls);
  // verify_peer checks the certificate's chain; this ties the certificate to the host that was
  // asked for. Both must be set before the handshake.
  stream.set_verify_callback(asio::ssl::host_name_verification(url.host));
  // Names the host in the handshake, so a server with several sites can pick the right
  // certificate.
  SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str());
  // The deadline is not renewed before the handshake, so connecting and the handshake share
  // `connect`.
  beast::get_lowest_layer(stream).expires_after(limits.connect);
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    result.error = "could not connect: " + ec.message();
    co_return Hop{};
  }
  co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    result.error = "the secure connection failed: " + ec.message();
    co_return Hop{};
  }
  co_return co_await talk(stream, beast::get_lowest_layer(stream), url, limits, sink, progress, result);
}

}  // namespace

FetchResult http_get(const std::string& first_url, const FetchLimits& limits, const Sink& sink, const Progress& progress) {
  FetchResult result;
  std::string url = first_url;
  for (int redirects = 0;; ++redirects) {
    const auto parts = split_url(url);
    if (!parts) {
      result.error = "not a web address: " + url;
      return result;
    }
    asio::io_context io;
    Hop hop;
    // Each hop starts from a clean result, so counts from an earlier hop do not leak into this
    // one.
    result = FetchResult{};
    // The references to `parts`, `result` and `hop` stay valid because io.run() below blocks until
    // the coroutine has ended. An exception becomes an error text here instead of leaving
    // io.run().
    asio::co_spawn(io, one_hop(*parts, limits, sink, progress, result), [&](std::exception_ptr failure, Hop h) {
      if (failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          result.error = e.what();
        } catch (...) {
          result.error = "the request failed";
        }
        return;
      }
      hop = std::move(h);
    });
    io.run();
    result.status = hop.status;
    if (!result.error.empty() || hop.status < 300 || hop.status >= 400) return result;
    // With max_redirects 3, three redirects are followed and a fourth is the error; with 0, the
    // first one is.
    if (redirects + 1 > limits.max_redirects) {
      result.error = "too many redirects";
      return result;
    }
    // An empty Location resolves to nothing and ends here too. allow_url sees the full resolved
    // address, not the raw header.
    auto next = resolve_location(url, hop.location);
    if (!next || (limits.allow_url && !limits.allow_url(*next))) {
      result.error = "a redirect leads to an address that is not allowed";
      return result;
    }
    url = *next;
  }
}

}  // namespace vantle::framework::update

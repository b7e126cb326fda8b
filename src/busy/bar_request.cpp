/*
 * Sends one HTTP or HTTPS request as a coroutine and reports either an answer or a failure text.
 * The method and URL are checked before any network work; then come lookup, connection, TLS
 * handshake if needed, sending and reading, all under one overall time limit. The steps and the
 * watchdog share one Exchange and run on one strand, so its flag and streams need no lock. The
 * blocking forms wrap the asynchronous one, and the small text functions at the end hold no state.
 * Only the process-wide settings are shared between requests, behind a mutex.
 */
#include <utility>  // before asio: its coroutine support needs std::exchange

#include "busy/bar_request.h"

#include <iconv.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <memory>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "busy/url.h"

namespace vantle::busy {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::mutex& settings_lock() {
  static std::mutex m;
  return m;
}
RequestSettings& settings_slot() {
  static RequestSettings s;
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // Taking the character as unsigned matters: std::tolower is undefined for negative values, which
  // plain char can give for bytes above 0x7f.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The charset parameter of a content type, lower case; empty when none is named.
std::string charset_of(std::string_view content_type) {
  const std::string ct = lower(content_type);
  auto at = ct.find("charset=");
  if (at == std::string::npos) return {};
  // Skips the 8 characters of "charset=". From `text/html; charset="ISO-8859-1"; x=1` this leaves
  // `"iso-8859-1"; x=1`, the cut at the semicolon leaves the quoted name, and the quotes go last.
  std::string value = ct.substr(at + 8);
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// Valid UTF-8 stays as it is; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
  while (i < in.size()) {
    const unsigned char c = byte(i);
    // The high bits of the first byte give the sequence length. A continuation byte or an
    // impossible lead gives 0, which fails the check below.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xc0) == 0x80;
    if (ok && len > 1) {
      // The mask keeps the payload bits of the lead byte: for E2 82 AC, len is 3, the mask 0x0f,
      // and the value grows from 0x2 to 0x82 to 0x20AC.
      std::uint32_t cp = c & (0x7f >> len);
      for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (byte(i + k) & 0x3f);
      const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
      // below the minimum of 0x80 for two bytes, so it is invalid.
      ok = cp >= min[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += "\xef\xbf\xbd";
      // Moves on by one byte only, so a good character after a broken lead survives: E2 41 becomes
      // U+FFFD followed by "A".
      ++i;
    }
  }
  return out;
}

// Returns nothing when iconv does not know the charset, which leaves the fallback to the caller.
// Bad bytes inside a known charset do not fail the conversion.
std::optional<std::string> convert_to_utf8(std::string_view bytes, const std::string& charset) {
  iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string input(bytes);
  char* in = input.data();
  std::size_t in_left = input.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, o - buf);
    // E2BIG only means that buf is full, so the loop goes round again with the remaining input.
    // For other errors one byte is skipped, which also guarantees that the loop ends on a sequence
    // cut off at the end.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += "\xef\xbf\xbd";  // an undecodable byte
      ++in;
      --in_left;
    }
  }
  ::iconv_close(cd);
  return out;
}

// Everything one request owns, shared with the watchdog that ends it at the time limit. The request
// runs on a strand of its own, so the watchdog and the request's steps never run at the same time.
struct Exchange {
  explicit Exchange(const asio::any_io_executor& ex) : resolver(ex), watchdog(ex) {}
  tcp::resolver resolver;
  asio::steady_timer watchdog;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<beast::tcp_stream> plain;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> secure;
  bool timed_out = false;

  // Needs one of the two streams to exist; before that, the secure pointer is null and must not be
  // dereferenced.
  beast::tcp_stream& lowest() { return plain ? *plain : beast::get_lowest_layer(*secure); }
};

// The appended number is more than decoration: failure_text looks for "os error 65" in the
// finished text to decide on the local-network hint.
std::string system_message(const beast::error_code& ec) {
  std::string text = ec.message();
  if (ec.category() == boost::system::system_category() || ec.category() == boost::asio::error::get_netdb_category())
    text += " (os error " + std::to_string(ec.value()) + ")";
  return text;
}

// Writes the request, reads the head and then the body. A failure before the head is the request's
// failure; a failure while reading the body leaves the body empty.
template <typename Stream>
asio::awaitable<RequestOutcome> send_and_read(Stream& stream, Exchange& x, http::request<http::string_body>& req,
                                              const std::string& url) {
  beast::error_code ec;
  const auto sending = [&](std::string cause) -> RequestOutcome {
    // ec is captured by reference, so this sees the result of the latest step. A step cancelled by
    // the watchdog reports an abort, which timed_out turns into the real cause.
    if (x.timed_out || ec == beast::error::timeout) cause = "operation timed out";
    return failure_text({"error sending request for url (" + url + ")", std::move(cause)});
  };
  co_await http::async_write(stream, req, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return sending(system_message(ec));

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Caps the body at 8,388,608 bytes, so a huge answer ends in an error instead of filling memory.
  parser.body_limit(8 * 1024 * 1024);
  co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return sending(ec == http::error::end_of_stream ? "connection closed before message completed"
                                                              : system_message(ec));

  BarAnswer answer;
  answer.status = parser.get().result_int();
  const std::string content_type(parser.get()[http::field::content_type]);
  std::string text;
  // A message without a body is complete after its head, and ec then still holds that read's
  // success. If the body read fails, text stays empty and the answer keeps its status with "" as
  // its body.
  if (!parser.is_done()) co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (!ec) text = decode_body(parser.get().body(), content_type);
  answer.body = answer_body(text);
  co_return answer;
}

// Both parameters are taken by value so that the coroutine owns them; the function that starts it
// returns long before it ends.
asio::awaitable<RequestOutcome> run_request(BarRequest request, RequestSettings settings) {
  const auto ex = co_await asio::this_coro::executor;
  // Checked first because the method goes into the request line as given, where a space or line
  // break would change the request's shape.
  if (!valid_method(request.method)) co_return std::string("invalid HTTP method");

  std::string why;
  const auto url = parse_url(request.url, &why);
  if (!url) co_return failure_text({"builder error for url (" + request.url + ")", why});

  http::request<http::string_body> req;
  req.method_string(request.method);
  req.target(url->target);
  req.version(11);
  req.set(http::field::host, host_header(*url));
  req.set(beast::string_view(kApiVersionHeader.data(), kApiVersionHeader.size()), std::string(kApiVersion));
  req.set(http::field::accept, "application/json");
  if (const auto auth = auth_header(request.url, request.token, settings.cloud_origin))
    req.set(auth->name, auth->value);
  if (request.body) {
    req.set(http::field::content_type, "application/json");
    // Invalid UTF-8 in a string is replaced here; the default handler would throw. The payload
    // must be prepared after the body is set, since Content-Length is taken from it.
    req.body() = request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    req.prepare_payload();
  }
  req.keep_alive(false);

  auto x = std::make_shared<Exchange>(ex);
  x->watchdog.expires_after(settings.total);
  // The handler holds its own reference, so the Exchange outlives the coroutine if the wait is
  // still queued. Cancelling the timer arrives here as an error and does nothing. At the limit the
  // flag is set before the cancels, so the resumed step can tell a timeout from another failure.
  x->watchdog.async_wait([x](const beast::error_code& ec) {
    if (ec) return;
    x->timed_out = true;
    x->resolver.cancel();
    // During the name lookup neither stream exists yet, and cancelling the resolver is enough.
    if (x->plain || x->secure) x->lowest().cancel();
  });
  const auto deadline = std::chrono::steady_clock::now() + settings.total;
  const std::string failed_for = "error sending request for url (" + request.url + ")";

  beast::error_code ec;
  const auto results = co_await x->resolver.async_resolve(url->host, std::to_string(url->port),
                                                          asio::redirect_error(asio::use_awaitable, ec));
  if (ec || x->timed_out) {
    // Each exit after this point cancels the watchdog too. A wait left pending would keep io.run()
    // in the one-thread form busy until the whole limit had passed.
    x->watchdog.cancel();
    co_return failure_text({failed_for, x->timed_out ? "operation timed out" : "dns error", system_message(ec)});
  }

  if (url->scheme == "https") {
    x->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    x->tls->set_default_verify_paths();
    x->tls->set_verify_mode(asio::ssl::verify_peer);
    x->secure = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(ex, *x->tls);
    // Verification and the server name must be set before the handshake: the callback ties the
    // certificate to this host, and the name lets a server with several sites choose the right
    // one.
    x->secure->set_verify_callback(asio::ssl::host_name_verification(url->host));
    SSL_set_tlsext_host_name(x->secure->native_handle(), url->host.c_str());
  } else {
    x->plain = std::make_unique<beast::tcp_stream>(ex);
  }

  beast::tcp_stream& tcp_layer = x->lowest();
  // The connection gets its own limit but never more than what is left overall. With the defaults,
  // a lookup of 4 s leaves 2 s, not 3.
  tcp_layer.expires_at(std::min(deadline, std::chrono::steady_clock::now() + settings.connect));
  co_await tcp_layer.async_connect(results, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    x->watchdog.cancel();
    const bool timeout = x->timed_out || ec == beast::error::timeout;
    co_return failure_text({failed_for, "client error (Connect)", timeout ? "operation timed out" : system_message(ec)});
  }
  // The stream keeps its expiry until it is changed, so without this the short connection limit
  // would also cut off sending and reading.
  tcp_layer.expires_at(deadline);

  RequestOutcome outcome;
  if (x->secure) {
    co_await x->secure->async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      x->watchdog.cancel();
      co_return failure_text({failed_for, "client error (Connect)",
                              x->timed_out || ec == beast::error::timeout ? "operation timed out" : ec.message()});
    }
    outcome = co_await send_and_read(*x->secure, *x, req, request.url);
  } else {
    outcome = co_await send_and_read(*x->plain, *x, req, request.url);
  }
  x->watchdog.cancel();
  beast::error_code ignored;
  // The outcome is already settled, so errors from closing, such as a peer that has gone, are
  // dropped.
  tcp_layer.socket().shutdown(tcp::socket::shutdown_both, ignored);
  tcp_layer.socket().close(ignored);
  co_return outcome;
}

}  // namespace

// Returns a copy made under the lock, so a later change does not reach requests that already hold
// their settings.
RequestSettings request_settings() {
  std::lock_guard lock(settings_lock());
  return settings_slot();
}

void set_request_settings(RequestSettings settings) {
  std::lock_guard lock(settings_lock());
  settings_slot() = std::move(settings);
}

void busy_http_request_async(asio::io_context& io, BarRequest request, RequestSettings settings,
                             std::function<void(RequestOutcome)> done) {
  // Several threads run `io`: the request's strand keeps its own handlers (its steps, the watchdog, the
  // stream's timer) one at a time; requests still run side by side.
  asio::co_spawn(asio::make_strand(io), run_request(std::move(request), std::move(settings)),
                 [done = std::move(done)](std::exception_ptr error, RequestOutcome outcome) {
                   // After an exception the outcome is only a default value, an answer with status
                   // 0, so it must be replaced by a failure text before done sees it.
                   if (error) {
                     std::string text = "request failed";
                     try {
                       std::rethrow_exception(error);
                     } catch (const std::exception& e) {
                       text = e.what();
                     } catch (...) {
                     }
                     outcome = failure_text({text});
                   }
                   done(std::move(outcome));
                 });
}

RequestOutcome busy_http_request(asio::io_context& io, BarRequest request, RequestSettings settings) {
  // Shared because std::function needs a copyable callback and a promise can only be moved.
  auto promise = std::make_shared<std::promise<RequestOutcome>>();
  auto future = promise->get_future();
  busy_http_request_async(io, std::move(request), std::move(settings),
                          [promise](RequestOutcome outcome) { promise->set_value(std::move(outcome)); });
  return future.get();
}

RequestOutcome busy_http_request(BarRequest request, RequestSettings settings) {
  asio::io_context io;
  RequestOutcome result;
  busy_http_request_async(io, std::move(request), std::move(settings),
                          [&result](RequestOutcome outcome) { result = std::move(outcome); });
  // Returns once no work is left, by which time the callback has run; that is why it may refer to
  // the local result.
  io.run();
  return result;
}

// An empty token counts as none. The choice rests on the URL's origin, so the bearer form goes
// only to the cloud origin in the settings.
std::optional<AuthHeader> auth_header(std::string_view url, const std::optional<std::string>& token,
                                      std::string_view cloud_origin) {
  if (!token || token->empty()) return std::nullopt;
  if (same_origin(url, cloud_origin)) return AuthHeader{"Authorization", "Bearer " + *token};
  return AuthHeader{"X-API-Token", *token};
}

// Accepts letters, digits and the listed symbols in either case, so "M-SEARCH" passes.
bool valid_method(std::string_view method) {
  if (method.empty()) return false;
  static constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
  return std::all_of(method.begin(), method.end(), [](unsigned char c) {
    return std::isalnum(c) || kTokenSymbols.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

std::string failure_text(const std::vector<std::string>& chain) {
  std::string text;
  for (const auto& part : chain) {
    // Empty causes are skipped, so "a", "" and "c" give "a: c" without a doubled separator.
    if (part.empty()) continue;
    if (!text.empty()) text += ": ";
    text += part;
  }
  if (text.find("No route to host") != std::string::npos || text.find("os error 65") != std::string::npos)
    text += kLocalNetworkHint;
  return text;
}

std::string decode_body(std::string_view bytes, std::string_view content_type) {
  const std::string charset = charset_of(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return utf8_lossy(bytes);
  // The second pass makes sure the text is valid UTF-8 on this path too; dumping a JSON string
  // that is not would throw by default.
  if (auto converted = convert_to_utf8(bytes, charset)) return utf8_lossy(*converted);
  return utf8_lossy(bytes);  // an unknown charset reads as UTF-8
}

nlohmann::json answer_body(const std::string& text) {
  // Without exceptions a parse error gives a discarded value, so HTML becomes a JSON string, while
  // the text 12 becomes a number.
  auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return text;
  return parsed;
}

}  // namespace vantle::busy

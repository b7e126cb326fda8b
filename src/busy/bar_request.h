#pragma once
// One HTTP request to a BUSY Bar or to its maker's cloud API: a fresh client per request, the headers
// the bar's API expects, the token in the header the target wants, and the answer (or the failure) in
// a form the page can show. The bar token is only ever sent to the URL given: redirects are answered
// as they are, never followed.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

namespace vantle::busy {

inline constexpr std::string_view kApiVersionHeader = "X-Busy-Api-Version";
inline constexpr std::string_view kApiVersion = "27.7.0";
inline constexpr std::string_view kLocalNetworkHint =
    ". macOS may be keeping Vantle off the local network: turn Vantle on in System Settings \u2192 Privacy & "
    "Security \u2192 Local Network, then reopen Vantle.";
// The bar maker's cloud API; a request to this origin carries the token as a bearer token.
inline constexpr std::string_view kDefaultCloudOrigin = "https://api.busy.app";

struct BarRequest {
  std::string method;
  std::string url;
  std::optional<std::string> token;
  std::optional<nlohmann::json> body;  // none: no body
};

struct BarAnswer {
  unsigned status = 0;
  nlohmann::json body;  // the parsed answer when it is JSON, else the answer text
  nlohmann::json to_json() const { return {{"status", status}, {"body", body}}; }
};

struct RequestSettings {
  std::string cloud_origin = std::string(kDefaultCloudOrigin);
  std::chrono::milliseconds total{6000};    // the whole request, body included
  std::chrono::milliseconds connect{3000};  // the TCP connection
};

// The answer, or the failure text.
using RequestOutcome = std::variant<BarAnswer, std::string>;

// Process-wide settings used by the command and the keeper; tests point the cloud origin at loopback.
RequestSettings request_settings();
void set_request_settings(RequestSettings settings);

// Runs the request on `io` (its worker threads), on a strand of its own, and calls `done` once, on one
// of them.
void busy_http_request_async(boost::asio::io_context& io, BarRequest request, RequestSettings settings,
                             std::function<void(RequestOutcome)> done);

// The same, waiting for the outcome. Never call it from a thread that runs `io`.
RequestOutcome busy_http_request(boost::asio::io_context& io, BarRequest request, RequestSettings settings);

// The same, driven to its end on the calling thread (the keeper's way: it needs no other thread).
RequestOutcome busy_http_request(BarRequest request, RequestSettings settings);

// --- pure pieces ---

// "X-API-Token" for a local bar, "Authorization" for the cloud API, none for an absent or empty token.
struct AuthHeader {
  std::string name;
  std::string value;
  bool operator==(const AuthHeader&) const = default;
};
std::optional<AuthHeader> auth_header(std::string_view url, const std::optional<std::string>& token,
                                      std::string_view cloud_origin);

// True for an HTTP method token ("POST", "DELETE", an extension method), false for "", "PO ST", ….
bool valid_method(std::string_view method);

// The failure text: the error's message, then ": " and each cause; the local-network hint appended
// when the text says the host is unreachable.
std::string failure_text(const std::vector<std::string>& chain);

// The answer text decoded by the charset of its content type (UTF-8 when none is named; undecodable
// bytes become U+FFFD).
std::string decode_body(std::string_view bytes, std::string_view content_type);

// The answer's body value: the parsed JSON, or the text itself (also when empty).
nlohmann::json answer_body(const std::string& text);

}  // namespace vantle::busy

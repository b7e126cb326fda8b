/*
 * Checks BUSY Bar requests from both ends: what arrives at a fake bar on the loopback interface,
 * and what the caller gets back as a RequestOutcome, which holds either a BarAnswer or an error
 * text. The fixture tests script the bar and adjust the settings first, then send, then read what
 * the bar recorded. The connection limit is tested against a FullBacklog instead of a bar, and one
 * test drives four kinds of request through a context run by four threads. The remaining tests
 * call the URL, origin, header, method and message functions directly, without a network.
 */
#include "busy/bar_request.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "busy/tests/fake_bar.h"
#include "busy/tests/io_thread.h"
#include "busy/url.h"

using namespace vantle::busy;
using namespace vantle::busy::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Members are destroyed in reverse order, so io goes before the bar its requests talk to.
// GoogleTest builds a new fixture for each test, so scripts, recorded requests and changed
// settings do not carry over.
struct RequestFixture : ::testing::Test {
  FakeBar bar;
  IoThread io;
  RequestSettings settings;

  RequestFixture() {
    settings.cloud_origin = "http://127.0.0.1:" + std::to_string(FakeBar::closed_port());  // another origin
    // The connection limit lies below the total, so a test about one of the two limits sets its
    // own values.
    settings.total = 1500ms;
    settings.connect = 1000ms;
  }
  // Passes the settings as they are at the call, so a test must change them before sending. The
  // outcome is complete on return, and the checks that follow need no waiting.
  RequestOutcome send(BarRequest r) { return busy_http_request(io.io(), std::move(r), settings); }
  std::string url(const std::string& path) const { return bar.origin() + path; }
};

// Returns a reference into the outcome it was given, or to a static empty answer when the outcome
// is a failure, so later checks still have something to read. ADD_FAILURE marks the test failed
// without ending it. A caller that passes a temporary must copy the result, as the fixture tests
// do with a plain auto; a reference would dangle after the statement.
const BarAnswer& answer_of(const RequestOutcome& o) {
  if (const auto* failure = std::get_if<std::string>(&o)) ADD_FAILURE() << "request failed: " << *failure;
  static const BarAnswer none;
  const auto* a = std::get_if<BarAnswer>(&o);
  return a ? *a : none;
}

// The counterpart of answer_of: an answer where a failure was expected fails the test and yields
// an empty string, so the text searches that follow fail too instead of crashing.
std::string failure_of(const RequestOutcome& o) {
  const auto* f = std::get_if<std::string>(&o);
  EXPECT_NE(f, nullptr) << "expected a failure";
  return f ? *f : std::string();
}

}  // namespace

// --- what goes out ---

TEST_F(RequestFixture, SendsTheApiHeadersTheTokenAndACompactJsonBody) {
  // The elements value is an array holding one object, {"id":"t"}; the nested braces would be
  // ambiguous without the explicit json::array.
  const json body = {{"application_name", "Vantle"}, {"elements", json::array({{{"id", "t"}}})}};
  const auto a = answer_of(send({"POST", url("/api/display/draw"), "secret", body}));
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.body, json::parse(R"({"result":"OK"})"));

  const auto reqs = bar.requests();
  // ASSERT rather than EXPECT, because reqs[0] below must not be read from an empty vector.
  ASSERT_EQ(reqs.size(), 1u);
  const auto& r = reqs[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/display/draw");
  // The version is spelled out here, so a change to what the requests announce fails this test
  // until both agree. Header names are looked up in lower case because the fake bar stores them
  // that way.
  EXPECT_EQ(r.headers.at("x-busy-api-version"), "27.7.0");
  EXPECT_EQ(r.headers.at("accept"), "application/json");
  EXPECT_EQ(r.headers.at("x-api-token"), "secret");
  EXPECT_FALSE(r.has("authorization"));
  EXPECT_EQ(r.headers.at("content-type"), "application/json");
  // Compares the bytes, not the parsed value: dump() without an indent writes no spaces or line
  // breaks, so a pretty-printed body would fail.
  EXPECT_EQ(r.body, body.dump());
}

// One row of the header choice: the path and token to send, where the cloud origin points, and the
// header and status expected. An empty token and a missing one are separate rows because they
// reach the code as different values.
struct AuthCase {
  const char* name;
  const char* path;
  std::optional<std::string> token;
  enum Cloud { Elsewhere, ThisBar, LookAlike } cloud;  // where the cloud origin points
  const char* expect_header;  // nullptr: neither header
  unsigned status;
};

// RequestFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AuthHeaderChoice : public RequestFixture, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthHeaderChoice, PutsTheTokenWhereTheTargetWantsIt) {
  const auto& c = GetParam();
  // Must come before the request: until a cloud token is set, the fake bar answers 401 to each
  // path that starts with /busybar.
  bar.set_cloud_token("cloud-token");
  if (c.cloud == AuthCase::ThisBar) settings.cloud_origin = bar.origin();  // the fake serves the cloud path too
  if (c.cloud == AuthCase::LookAlike) {
    // "http://127.0.0.1:4567" against a bar on port 45678: the same text prefix, another origin.
    settings.cloud_origin = bar.origin().substr(0, bar.origin().size() - 1);
  }
  const auto a = answer_of(send({"DELETE", url(c.path), c.token, std::nullopt}));
  // The status shows the server's view of the header: on a /busybar path the fake gives 401 unless
  // it receives exactly "Bearer cloud-token".
  EXPECT_EQ(a.status, c.status);
  const auto r = bar.requests().at(0);
  // A null expect_header becomes an empty string, which equals neither name, so both headers must
  // then be absent. Otherwise exactly one of these two lines expects true, which also rules out
  // sending the token twice.
  EXPECT_EQ(r.has("x-api-token"), std::string_view(c.expect_header ? c.expect_header : "") == "x-api-token");
  EXPECT_EQ(r.has("authorization"), std::string_view(c.expect_header ? c.expect_header : "") == "authorization");
  if (r.has("authorization")) {
    EXPECT_EQ(r.headers.at("authorization"), "Bearer cloud-token");
  }
  // A request made without a JSON body must not announce a content type either.
  EXPECT_FALSE(r.has("content-type"));
  EXPECT_TRUE(r.body.empty());
}

// The fake checks tokens on /busybar paths alone, so the empty token on /api still gets 200 while
// the missing one on /busybar gets 401. In the look-alike row the token goes out as x-api-token,
// and the fake, which wants a bearer token on that path, answers 401.
INSTANTIATE_TEST_SUITE_P(
    Tokens, AuthHeaderChoice,
    ::testing::Values(AuthCase{"LocalBarGetsXApiToken", "/api/display/draw", "cloud-token", AuthCase::Elsewhere, "x-api-token", 200},
                      AuthCase{"CloudGetsABearerToken", "/busybar/display/draw", "cloud-token", AuthCase::ThisBar, "authorization", 200},
                      AuthCase{"EmptyTokenSendsNeither", "/api/display/draw", "", AuthCase::ThisBar, nullptr, 200},
                      AuthCase{"NoTokenSendsNeither", "/busybar/display/draw", std::nullopt, AuthCase::ThisBar, nullptr, 401},
                      AuthCase{"LookAlikeOriginNeverGetsTheBearerToken", "/busybar/display/draw", "cloud-token", AuthCase::LookAlike,
                               "x-api-token", 401}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what comes back ---

struct AnswerCase {
  const char* name;
  // What the fake bar sends for the one request of this row; status and body below are what the
  // caller must see.
  Scripted scripted;
  unsigned status;
  json body;
};

class AnswerBodies : public RequestFixture, public ::testing::WithParamInterface<AnswerCase> {};

// An HTTP error status counts as an answer, not a failure: 409 and 500 come back as a BarAnswer,
// and the caller has to look at the status.
TEST_P(AnswerBodies, ResolveWithStatusAndBodyWhateverTheStatus) {
  bar.script(GetParam().scripted);
  const auto a = answer_of(send({"POST", url("/api/display/draw"), std::nullopt, json::object()}));
  EXPECT_EQ(a.status, GetParam().status);
  EXPECT_EQ(a.body, GetParam().body);
}

// The body is judged by its content: JSON sent as text/plain is still parsed, and other text
// becomes a JSON string, with an empty body as "" rather than null. Text must end up as UTF-8, so
// the Latin-1 byte E9 becomes C3 A9, and the invalid byte FF becomes the replacement character EF
// BF BD. The stalled row announces 100 bytes and sends none, so it ends at the 1500 ms total limit
// and keeps the status it had already received.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerBodies,
    ::testing::Values(
        AnswerCase{"Conflict", Scripted::reply(409, R"({"error":"busy"})"), 409, json::parse(R"({"error":"busy"})")},
        AnswerCase{"NoContent", Scripted::reply(204, ""), 204, ""},
        AnswerCase{"PlainText", Scripted::reply(200, "ok", "text/plain"), 200, "ok"},
        AnswerCase{"JsonWithoutJsonType", Scripted::reply(200, R"({"result":"OK"})", "text/plain"), 200,
                   json::parse(R"({"result":"OK"})")},
        AnswerCase{"Latin1Charset", Scripted::reply(200, "caf\xe9", "text/plain; charset=ISO-8859-1"), 200,
                   "caf\xc3\xa9"},
        AnswerCase{"InvalidUtf8Replaced", Scripted::reply(500, "bad \xff end", "text/plain"), 500,
                   "bad \xef\xbf\xbd end"},
        AnswerCase{"StalledBodyKeepsTheStatus", Scripted::stall_body(200), 200, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestFixture, ARedirectIsAnsweredAsItIsAndNeverFollowed) {
  FakeBar elsewhere;
  // A client that follows a 307 repeats the same method and body at the new address, so following
  // it here would show up as a POST at the second bar.
  bar.script(Scripted::redirect(307, elsewhere.origin() + "/steal"));
  const auto a = answer_of(send({"POST", url("/api/display/draw"), "secret", json::object()}));
  EXPECT_EQ(a.status, 307u);
  // The wait returns the count it reached, so 0 means that 300 ms went by without a request.
  // Checking at once could miss one still on its way.
  EXPECT_EQ(elsewhere.wait_for_requests(1, 300ms), 0u);  // the token never went there
}

// --- failures ---

TEST_F(RequestFixture, AMethodThatIsNotATokenFailsWithoutSendingAnything) {
  // A space inside the method would split the request line into too many parts, and an empty
  // method would leave its first part out. Both end in the same fixed text.
  EXPECT_EQ(failure_of(send({"PO ST", url("/api/display/draw"), "t", std::nullopt})), "invalid HTTP method");
  EXPECT_EQ(failure_of(send({"", url("/api/display/draw"), "t", std::nullopt})), "invalid HTTP method");
  EXPECT_TRUE(bar.requests().empty());
}

TEST_F(RequestFixture, ABarThatNeverAnswersFailsAtTheTimeLimit) {
  bar.script(Scripted::no_answer());
  // Lower than the fixture's 1000 ms connection limit. The bar accepts the connection and reads
  // the request, so it is the wait for an answer that runs out.
  settings.total = 400ms;
  const auto start = std::chrono::steady_clock::now();
  const std::string text = failure_of(send({"POST", url("/api/display/draw"), std::nullopt, json::object()}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  EXPECT_NE(text.find("operation timed out"), std::string::npos) << text;
  // These words come from the local network hint, which must not follow a mere timeout.
  EXPECT_EQ(text.find("Privacy & Security"), std::string::npos) << text;
}

// A listening socket whose accept queue is full: further connection attempts are left unanswered.
class FullBacklog {
 public:
  // Binds to port 0 so that the system picks a free port, then reads it back with getsockname. The
  // same addr, now holding the real port, serves the filler connections.
  FullBacklog() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // With a backlog of 0 the queue has room for very few connections, and since nothing here
    // calls accept, the fillers that get in stay there. The sockets are non-blocking so that
    // connect returns at once even for those that find no room.
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
    // Gives the kernel time to finish the filler handshakes; a request sent earlier could still
    // find a place in the queue.
    std::this_thread::sleep_for(50ms);
  }
  // The fillers have to stay open until here, since they are what keeps the queue full during the
  // test.
  ~FullBacklog() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(RequestFixture, ABarThatCannotBeConnectedFailsAtTheConnectionLimit) {
  FullBacklog full;
  // The two limits lie far apart so that the elapsed time tells which one ended the request: about
  // 300 ms for the connection limit, 5 s for the total.
  settings.connect = 300ms;
  settings.total = 5s;
  const auto start = std::chrono::steady_clock::now();
  const std::string text =
      failure_of(send({"POST", "http://127.0.0.1:" + std::to_string(full.port()) + "/api/display/draw", std::nullopt,
                       nlohmann::json::object()}));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 3s);  // well before the whole-request limit
  EXPECT_NE(text.find("operation timed out"), std::string::npos) << text;
}

TEST_F(RequestFixture, ARefusedConnectionFailsWithoutTheLocalNetworkHint) {
  const std::string target = "http://127.0.0.1:" + std::to_string(FakeBar::closed_port()) + "/api/display/draw";
  const std::string text = failure_of(send({"DELETE", target, std::nullopt, std::nullopt}));
  // rfind with position 0 matches at the start of the text or not at all, so this is a "starts
  // with" check. The text must name the full URL before the cause.
  EXPECT_EQ(text.rfind("error sending request for url (" + target + "): ", 0), 0u) << text;
  EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
  EXPECT_EQ(text.find("Privacy & Security"), std::string::npos) << text;
}

TEST_F(RequestFixture, AMalformedUrlFails) {
  // The text has no scheme and no host, so it can only be read as a relative URL.
  const std::string text = failure_of(send({"POST", "display/draw", std::nullopt, std::nullopt}));
  EXPECT_NE(text.find("relative URL without a base"), std::string::npos) << text;
}

// --- many at once ---

// Requests sharing an io_context that four threads run, as the app's async runtime does: the bar
// answers some, stalls in the body of some, never answers some and refuses the rest. Each request ends
// once, with the outcome of its own kind; those left unanswered end at their time limit and not before.
// Each kind has its own limits. The answered and refused ones get far more time than they need, so
// they end by their answer even on a busy machine, where the burst of 96 requests can take over a
// second. A stalled request must have its head, and a silent one must have been sent and read by the
// bar, before its limit: they get a few seconds.
TEST(ConcurrentRequests, EachEndsOnceWithItsOwnOutcomeOnAManyThreadedContext) {
  // Kinds is the number of kinds, not a kind itself. Request i has the kind i % Kinds, so request
  // 5 is a Stalled one (5 % 4 = 1), and the kinds take turns instead of coming in blocks.
  enum Kind { Answered, Stalled, Silent, Refused, Kinds };
  constexpr int kEach = 24;
  FakeBar answering, stalling, silent;
  // The fake takes one scripted answer per request and falls back to a plain 200 when none are
  // left, so each of these bars needs as many as it gets requests. The answering bar relies on
  // that fallback.
  for (int i = 0; i < kEach; ++i) {
    stalling.script(Scripted::stall_body(202));
    silent.script(Scripted::no_answer());
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(FakeBar::closed_port());
  const std::string origins[Kinds] = {answering.origin(), stalling.origin(), silent.origin(), refused};

  RequestSettings settings[Kinds];
  const std::chrono::milliseconds limits[Kinds] = {10s, 3s, 3s, 10s};
  for (int k = 0; k < Kinds; ++k) {
    settings[k].cloud_origin = refused;
    settings[k].total = limits[k];
    settings[k].connect = limits[k];
  }

  // What the callback of one request leaves behind. calls counts rather than flags, so that a
  // second call shows up, and after is measured from the common start.
  struct Ended {
    int calls = 0;
    RequestOutcome outcome;
    std::chrono::steady_clock::duration after{};
  };
  // The callbacks hold references to these variables, so they are declared before io: locals are
  // destroyed in reverse order, and io goes first.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Ended> ended(Kinds * kEach);
  int finished = 0;

  IoThread io(4);
  // Taken before the first request starts, so after is at least as long as the request itself ran.
  // The lower bounds checked below therefore hold for a request that kept to its limit.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Kinds * kEach; ++i) {
    const std::string url = origins[i % Kinds] + "/api/display/draw?n=" + std::to_string(i);
    // The callback may run on any of the four threads, hence the lock. It captures i by value
    // because the loop variable changes and goes away before most callbacks run.
    busy_http_request_async(io.io(), {"POST", url, "secret", json{{"n", i}}}, settings[i % Kinds], [&, i](RequestOutcome o) {
      std::lock_guard lock(mutex);
      ended[i].calls += 1;
      ended[i].outcome = std::move(o);
      ended[i].after = std::chrono::steady_clock::now() - start;
      ++finished;
      changed.notify_all();
    });
  }
  {
    std::unique_lock lock(mutex);
    // 15 s exceeds the longest limit of 10 s, so running out of time here means that a request did
    // not end. The block releases the lock before the sleep, so a late callback can still get in
    // and be counted.
    ASSERT_TRUE(changed.wait_for(lock, 15s, [&] { return finished >= Kinds * kEach; }))
        << finished << " of " << Kinds * kEach << " requests ended";
  }
  std::this_thread::sleep_for(100ms);  // room for a second call that should never come

  std::lock_guard lock(mutex);
  for (int i = 0; i < Kinds * kEach; ++i) {
    SCOPED_TRACE("request " + std::to_string(i) + " to " + origins[i % Kinds]);
    const Ended& e = ended[i];
    EXPECT_EQ(e.calls, 1);
    switch (i % Kinds) {
      case Answered: {
        // A reference is enough here: the outcome lives in ended until the end of the test.
        const auto& a = answer_of(e.outcome);
        EXPECT_EQ(a.status, 200u);
        EXPECT_EQ(a.body, json::parse(R"({"result":"OK"})"));
        break;
      }
      case Stalled: {
        const auto& a = answer_of(e.outcome);
        EXPECT_EQ(a.status, 202u);
        EXPECT_EQ(a.body, "");
        // The answer may come only once the limit is up, because the bar has promised 100 bytes
        // and sent none. An earlier end would mean the client gave up on the body.
        EXPECT_GE(e.after, limits[Stalled]);
        break;
      }
      case Silent: {
        const std::string text = failure_of(e.outcome);
        EXPECT_EQ(text.rfind("error sending request for url (" + origins[Silent] + "/api/display/draw?n=" +
                                 std::to_string(i) + "): ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("operation timed out"), std::string::npos) << text;
        EXPECT_GE(e.after, limits[Silent]);
        break;
      }
      case Refused:
        EXPECT_NE(failure_of(e.outcome).find("Connection refused"), std::string::npos);
        break;
    }
  }
  // Every request reached its bar once, with its own body. A bar reads on one thread of its own, so
  // on a busy machine it may still be reading a request whose sender has given up waiting.
  for (FakeBar* bar : {&answering, &stalling, &silent}) {
    // The result is not needed, since the size is checked below; the call gives a slow bar up to 5
    // s to catch up.
    bar->wait_for_requests(kEach, 5s);
    const auto reqs = bar->requests();
    EXPECT_EQ(reqs.size(), static_cast<std::size_t>(kEach));
    std::set<std::string> seen;
    for (const auto& r : reqs) {
      // Takes the number from the target and builds the body that belongs to it: "?n=17" must have
      // come with {"n":17}. Bodies swapped between concurrent requests would fail here.
      EXPECT_EQ(r.body, json({{"n", std::stoi(r.target.substr(r.target.find("n=") + 2))}}).dump()) << r.target;
      seen.insert(r.target);
    }
    // Each target carries its own n, so a set as large as the list means that no request arrived
    // twice.
    EXPECT_EQ(seen.size(), reqs.size());
  }
}

// chain lists the causes from the outermost to the innermost, and text is the whole message they
// must give.
struct HintCase {
  std::vector<std::string> chain;
  std::string text;
};

class FailureText : public ::testing::TestWithParam<HintCase> {};

TEST_P(FailureText, JoinsTheCausesAndAddsTheHintOnlyForAnUnreachableHost) {
  EXPECT_EQ(failure_text(GetParam().chain), GetParam().text);
}

// Causes are joined with ": ". The second row names its error by number alone, so the hint cannot
// depend on the words "No route to host". A refused connection and a timeout get no hint, and a
// single cause stands without a separator.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailureText,
    ::testing::Values(
        HintCase{{"error sending request", "client error (Connect)", "No route to host (os error 113)"},
                 "error sending request: client error (Connect): No route to host (os error 113)" +
                     std::string(kLocalNetworkHint)},
        HintCase{{"error sending request", "tcp connect error", "os error 65"},
                 "error sending request: tcp connect error: os error 65" + std::string(kLocalNetworkHint)},
        HintCase{{"error sending request", "Connection refused (os error 111)"},
                 "error sending request: Connection refused (os error 111)"},
        HintCase{{"error sending request", "operation timed out"}, "error sending request: operation timed out"},
        HintCase{{"invalid HTTP method"}, "invalid HTTP method"}));

TEST(LocalNetworkHint, ReadsAsASecondSentence) {
  // The hint starts with a full stop and a space because it is appended directly to the error
  // text. The wording is written out in full, so a change to the constant has to be made here too.
  EXPECT_EQ(std::string(kLocalNetworkHint),
            ". macOS may be keeping Vantle off the local network: turn Vantle on in System Settings \u2192 Privacy & "
            "Security \u2192 Local Network, then reopen Vantle.");
}

// --- pure pieces ---

struct OriginCase {
  const char* url;
  bool cloud;
};

class CloudOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(CloudOrigin, ComparesSchemeHostAndPortNotAPrefix) {
  EXPECT_EQ(same_origin(GetParam().url, "https://cloud.example.com"), GetParam().cloud) << GetParam().url;
}

// Scheme and host ignore case, and a missing port counts as the default, so ":443" on https still
// matches. In the "@" row the text before the sign is user information and the host is evil.test.
// A cloud address inside the path does not count, nor does one without a scheme.
INSTANTIATE_TEST_SUITE_P(Urls, CloudOrigin,
                         ::testing::Values(OriginCase{"https://cloud.example.com/busybar/display/draw", true},
                                           OriginCase{"https://CLOUD.example.com:443/busybar", true},
                                           OriginCase{"HTTPS://cloud.example.com", true},
                                           OriginCase{"https://cloud.example.com.evil.test/busybar", false},
                                           OriginCase{"https://cloud.example.com@evil.test/busybar", false},
                                           OriginCase{"https://cloud.example.com:8443/busybar", false},
                                           OriginCase{"http://cloud.example.com/busybar", false},
                                           OriginCase{"https://evil.test/https://cloud.example.com", false},
                                           OriginCase{"cloud.example.com/busybar", false}));

struct DestinationCase {
  const char* url;
  const char* bar;  // the address the settings name; nullptr: none yet
  bool allowed;
};

class BarDestination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(BarDestination, GoesOnlyBelowTheBarsApiOrTheCloudsBusybar) {
  const auto& c = GetParam();
  // Turns the null pointer into an empty optional; building a std::string from nullptr would be
  // undefined.
  const auto bar = c.bar ? std::optional<std::string>(c.bar) : std::nullopt;
  const auto refusal = bar_destination_refusal(c.url, bar, "https://cloud.example.com");
  // bar_destination_refusal gives a message when it refuses and nothing when it allows, hence the
  // negation.
  EXPECT_EQ(!refusal, c.allowed) << c.url << " with the bar at " << (c.bar ? c.bar : "(none)");
  if (refusal) {
    EXPECT_EQ(*refusal, std::string("Vantle sends BUSY Bar requests only to the bar\u2019s address and the BUSY cloud API, "
                                    "not to ") + c.url + ".");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BarDestination,
    ::testing::Values(
        // The bar as the settings name it, blanks and trailing slashes aside, over its "/api/".
        DestinationCase{"http://10.0.4.20/api/display/draw", "http://10.0.4.20", true},
        DestinationCase{"http://10.0.4.20/api/display/draw?application_name=vantle", " http://10.0.4.20// ", true},
        DestinationCase{"http://10.0.4.20:80/api/status", "http://10.0.4.20", true},
        DestinationCase{"http://192.168.1.7:8080/api/display/draw", "http://192.168.1.7:8080/", true},
        DestinationCase{"http://bar.local/sub/api/x", "http://bar.local/sub", true},
        // Another path, host, port or scheme than the bar's, or no bar named yet.
        DestinationCase{"http://10.0.4.20/status", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20/apix/status", "http://10.0.4.20", false},
        DestinationCase{"http://bar.local/api/x", "http://bar.local/sub", false},
        DestinationCase{"http://10.0.4.21/api/display/draw", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20:8080/api/display/draw", "http://10.0.4.20", false},
        DestinationCase{"https://10.0.4.20/api/display/draw", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20/api/display/draw", nullptr, false},
        DestinationCase{"http://10.0.4.20/api/display/draw", "not an address", false},
        DestinationCase{"http://10.0.4.20@192.168.1.1/api/x", "http://10.0.4.20", false},
        // Paths that step out of "/api/", plainly or escaped.
        DestinationCase{"http://10.0.4.20/api/../admin", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20/api/%2E%2e/admin", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20/api/./x", "http://10.0.4.20", false},
        DestinationCase{"http://10.0.4.20/api/x..y?to=../z", "http://10.0.4.20", true},
        // The cloud API's own origin, below "/busybar/", whatever the bar's address.
        DestinationCase{"https://cloud.example.com/busybar/display/draw", nullptr, true},
        DestinationCase{"https://cloud.example.com/busybar/display/draw", "http://10.0.4.20", true},
        DestinationCase{"https://cloud.example.com/api/keys", "https://cloud.example.com", false},
        DestinationCase{"https://cloud.example.com.evil.test/busybar/x", nullptr, false},
        DestinationCase{"http://cloud.example.com/busybar/x", nullptr, false},
        // Not a web address at all.
        DestinationCase{"file:///etc/passwd", "http://10.0.4.20", false},
        DestinationCase{"", "http://10.0.4.20", false}));

TEST(BarDestination, ShowsAtMost200BytesOfTheUrlCutBetweenCharacters) {
  // The prefix is 17 bytes, so the URL has 17 + 300 + 2 = 319. A refusal under 300 bytes therefore
  // cannot contain all of it.
  const std::string url = "http://10.0.4.21/" + std::string(300, 'a') + "\u00e9";
  const auto refusal = bar_destination_refusal(url, std::string("http://10.0.4.20"), "https://cloud.example.com");
  ASSERT_TRUE(refusal);
  EXPECT_LT(refusal->size(), 300u);
  EXPECT_NE(refusal->find(url.substr(0, 200)), std::string::npos);
  // 17 + 182 = 199 bytes come before the first two-byte character, which fills bytes 200 and 201.
  // Cutting at 200 would split it, so 199 bytes remain, followed by the ellipsis.
  const std::string wide = "http://10.0.4.21/" + std::string(182, 'a') + "\u00e9\u00e9";  // a character across byte 200
  const auto cut = bar_destination_refusal(wide, std::string("http://10.0.4.20"), "https://cloud.example.com");
  ASSERT_TRUE(cut);
  // dump() throws on invalid UTF-8 by default, so half a character in the message would show here.
  EXPECT_NO_THROW((void)nlohmann::json(*cut).dump());
  EXPECT_NE(cut->find(wide.substr(0, 199) + "\u2026"), std::string::npos);
}

TEST(Methods, AcceptHttpTokensOnly) {
  // Methods outside the common set are accepted as long as each character is allowed in an HTTP
  // token. Blanks, line breaks, slashes and parentheses are not, and neither is an empty method.
  for (const char* m : {"POST", "DELETE", "GET", "PURGE", "M-SEARCH"}) EXPECT_TRUE(valid_method(m)) << m;
  for (const char* m : {"", "PO ST", "POST\r\n", "GET/", "(x)"}) EXPECT_FALSE(valid_method(m)) << m;
}

TEST(Urls, ParseHostPortAndTarget) {
  const auto u = parse_url("http://10.0.4.20:8080/api/display/draw?x=1#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host, "10.0.4.20");
  EXPECT_EQ(u->port, 8080);
  // The fragment is dropped and the query stays, because the target is what goes into the request
  // line.
  EXPECT_EQ(u->target, "/api/display/draw?x=1");
  EXPECT_EQ(host_header(*u), "10.0.4.20:8080");
  const auto v6 = parse_url("https://[::1]/x");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 443);
  // The brackets are absent from host but return in the header, where the colons of an IPv6
  // address would otherwise read as a port. The port is left out when it is the scheme's default:
  // 443 here, unlike 8080 above.
  EXPECT_EQ(host_header(*v6), "[::1]");
  EXPECT_FALSE(parse_url("ftp://bar/x"));
  // 99999 is above 65535, the highest port number; the next URL has an empty host.
  EXPECT_FALSE(parse_url("http://bar:99999/x"));
  EXPECT_FALSE(parse_url("http:///x"));
}

TEST(AuthHeader, BearerOnlyForTheCloudOriginItself) {
  const std::string cloud(kDefaultCloudOrigin);
  EXPECT_EQ(auth_header(cloud + "/busybar/display/draw", "t", cloud), (AuthHeader{"Authorization", "Bearer t"}));
  // The text begins with the cloud address, but the host goes on, so it is another origin and gets
  // the header meant for a bar.
  EXPECT_EQ(auth_header(cloud + ".evil.test/busybar/display/draw", "t", cloud), (AuthHeader{"X-API-Token", "t"}));
  EXPECT_EQ(auth_header("http://10.0.4.20/api/display/draw", "t", cloud), (AuthHeader{"X-API-Token", "t"}));
  EXPECT_EQ(auth_header(cloud + "/busybar/display/draw", "", cloud), std::nullopt);
  EXPECT_EQ(auth_header(cloud + "/busybar/display/draw", std::nullopt, cloud), std::nullopt);
}

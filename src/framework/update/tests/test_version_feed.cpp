// Versions, the feed's answers, the version a signature was made for, and the download addresses an
// update may come from.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/update/feed.h"
#include "framework/update/signed_version.h"
#include "framework/update/version.h"

namespace vantle::framework::update {
namespace {

// `order` is the exact result expected of compare_versions(a, b): -1, 0 or 1, not just its sign.
struct OrderCase {
  const char* a;
  const char* b;
  int order;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, SortsAsSemanticVersionsDo) {
  const auto& c = GetParam();
  const auto a = parse_version(c.a), b = parse_version(c.b);
  // Both must parse before they are dereferenced below; a typo in the table then fails here
  // instead of reading an empty optional.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(compare_versions(*a, *b), c.order);
  // Swapping the arguments must negate the result, so each row also tests its mirror image and the
  // table needs no reversed pairs.
  EXPECT_EQ(compare_versions(*b, *a), -c.order);
}

// Numbers compare as numbers, so 0.18.10 is above 0.18.9 and beta.11 above beta.2. A pre-release
// sorts below its release, a numeric part below a word, and build metadata counts for nothing. The
// last row uses the two highest unsigned 64-bit values: a signed integer could not hold them, and
// a double would round both to the same number.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    ::testing::Values(OrderCase{"0.18.3", "0.18.3", 0}, OrderCase{"0.19.0", "0.18.3", 1},
                      OrderCase{"0.18.10", "0.18.9", 1}, OrderCase{"1.0.0", "0.99.99", 1},
                      OrderCase{"1.0.0-beta", "1.0.0", -1}, OrderCase{"1.0.0-alpha", "1.0.0-alpha.1", -1},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta", -1}, OrderCase{"1.0.0-beta.2", "1.0.0-beta.11", -1},
                      OrderCase{"1.0.0-rc.1", "1.0.0", -1}, OrderCase{"1.0.0+build.7", "1.0.0+other", 0},
                      OrderCase{"18446744073709551615.0.0", "18446744073709551614.9.9", 1}));

class NotAVersion : public ::testing::TestWithParam<const char*> {};
TEST_P(NotAVersion, IsRefused) { EXPECT_FALSE(parse_version(GetParam())); }
// Each row breaks one rule: too few or too many parts, a leading zero, an empty pre-release or
// build part, a stray character, or spaces, which are not trimmed. The twenty nines exceed the
// largest 64-bit number, about 1.8e19, and must be refused, not wrapped round.
INSTANTIATE_TEST_SUITE_P(Table, NotAVersion,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01",
                                           "1.2.3+", "1.2.3-a..b", "1.2.3 ", " 1.2.3", "1.2.x", "-1.2.3",
                                           "99999999999999999999.0.0", "1.2.3-beta_1"));

// A complete, valid answer. The cases below change one field of it through with(), so a refusal
// can be put down to that field.
const std::string kFeed =
    R"({"version":"0.19.0","notes":"Faster.","pub_date":"2026-11-10T12:00:00Z","url":"https://hub.example/v.tar.gz","signature":"c2ln"})";

TEST(Feed, ReadsANewerRelease) {
  const auto answer = parse_feed(200, kFeed, "0.18.3");
  // Stops the test on any other answer, since the std::get below would throw.
  ASSERT_TRUE(std::holds_alternative<Release>(answer));
  const auto& r = std::get<Release>(answer);
  EXPECT_EQ(r.version, "0.19.0");
  EXPECT_EQ(r.notes, "Faster.");
  EXPECT_EQ(r.pub_date, "2026-11-10T12:00:00Z");
  EXPECT_EQ(r.url, "https://hub.example/v.tar.gz");
  EXPECT_EQ(r.signature, "c2ln");
}

// `running` is the version of the copy that asks. `error_part` is read only for Error rows and
// need only occur somewhere in the message, so the wording around it may change.
struct FeedCase {
  const char* name;
  unsigned status;
  std::string body;
  const char* running;
  enum { None, Some, Error } expect;
  const char* error_part;
};

class FeedAnswers : public ::testing::TestWithParam<FeedCase> {};

TEST_P(FeedAnswers, AreReadOrRefused) {
  const auto& c = GetParam();
  const auto answer = parse_feed(c.status, c.body, c.running);
  // The three outcomes are distinct types in the answer: NoUpdate, a Release, or a text with the
  // error.
  switch (c.expect) {
    case FeedCase::None:
      EXPECT_TRUE(std::holds_alternative<NoUpdate>(answer));
      break;
    case FeedCase::Some:
      EXPECT_TRUE(std::holds_alternative<Release>(answer));
      break;
    case FeedCase::Error:
      // Must hold before std::get<std::string>, which would throw on another alternative and hide
      // which one came back.
      ASSERT_TRUE(std::holds_alternative<std::string>(answer));
      EXPECT_NE(std::get<std::string>(answer).find(c.error_part), std::string::npos) << std::get<std::string>(answer);
      break;
  }
}

// `value` is JSON text, not a plain string: "19" becomes a number and "null" a null, while a
// string must bring its own quotes. "<drop>" is tested first and removes the key, so it never
// reaches the parser.
std::string with(const std::string& key, const std::string& value) {
  nlohmann::json j = nlohmann::json::parse(kFeed);
  if (value == "<drop>") j.erase(key);
  else j[key] = nlohmann::json::parse(value);
  return j.dump();
}

// The same 0.19.0-rc.1 is no update for 0.19.0, which it sorts below, but is one for 0.18.3. Notes
// may be null or absent, but not a list. An empty signature counts as none, and a JSON list is
// refused like text that is not JSON. The TooLarge body is one byte over the limit and only
// spaces, so its message shows that the size is judged before the content is parsed.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedAnswers,
    ::testing::Values(
        FeedCase{"NoContent", 204, "", "0.18.3", FeedCase::None, ""},
        FeedCase{"SameVersion", 200, kFeed, "0.19.0", FeedCase::None, ""},
        FeedCase{"OlderVersion", 200, kFeed, "0.20.0", FeedCase::None, ""},
        FeedCase{"PreReleaseOfRunning", 200, with("version", R"("0.19.0-rc.1")"), "0.19.0", FeedCase::None, ""},
        FeedCase{"NewerPreRelease", 200, with("version", R"("0.19.0-rc.1")"), "0.18.3", FeedCase::Some, ""},
        FeedCase{"NullNotesAndDate", 200, with("notes", "null"), "0.18.3", FeedCase::Some, ""},
        FeedCase{"NoNotes", 200, with("notes", "<drop>"), "0.18.3", FeedCase::Some, ""},
        FeedCase{"LoopbackHttp", 200, with("url", R"("http://127.0.0.1:8000/a.tar.gz")"), "0.18.3", FeedCase::Some, ""},
        FeedCase{"ServerError", 500, R"({"message":"x"})", "0.18.3", FeedCase::Error, "answered 500"},
        FeedCase{"Redirect", 302, "", "0.18.3", FeedCase::Error, "answered 302"},
        FeedCase{"NotJson", 200, "<html>", "0.18.3", FeedCase::Error, "not JSON"},
        FeedCase{"JsonList", 200, "[1,2]", "0.18.3", FeedCase::Error, "not JSON"},
        FeedCase{"Empty", 200, "", "0.18.3", FeedCase::Error, "not JSON"},
        FeedCase{"NoVersion", 200, with("version", "<drop>"), "0.18.3", FeedCase::Error, "no version"},
        FeedCase{"NumberVersion", 200, with("version", "19"), "0.18.3", FeedCase::Error, "no version"},
        FeedCase{"NoUrl", 200, with("url", "<drop>"), "0.18.3", FeedCase::Error, "no url"},
        FeedCase{"NoSignature", 200, with("signature", R"("")"), "0.18.3", FeedCase::Error, "no signature"},
        FeedCase{"NotesNotText", 200, with("notes", "[1]"), "0.18.3", FeedCase::Error, "malformed"},
        FeedCase{"NonSemver", 200, with("version", R"("v0.19")"), "0.18.3", FeedCase::Error, "not a version"},
        FeedCase{"PlainHttpElsewhere", 200, with("url", R"("http://hub.example/a.tar.gz")"), "0.18.3", FeedCase::Error, "https"},
        FeedCase{"FtpUrl", 200, with("url", R"("ftp://hub.example/a.tar.gz")"), "0.18.3", FeedCase::Error, "https"},
        FeedCase{"TooLarge", 200, std::string(kFeedLimit + 1, ' '), "0.18.3", FeedCase::Error, "too large"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
  const char* url;
  bool allowed;
};
class DownloadUrls : public ::testing::TestWithParam<UrlCase> {};
TEST_P(DownloadUrls, AreHttpsOrThisMachine) { EXPECT_EQ(download_url_allowed(GetParam().url), GetParam().allowed); }
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadUrls,
    ::testing::Values(UrlCase{"https://hub.example/a", true}, UrlCase{"HTTPS://hub.example:8443/a?x=1", true},
                      UrlCase{"http://127.0.0.1:8000/a", true}, UrlCase{"http://127.9.8.7/a", true},
                      UrlCase{"http://localhost:1/a", true}, UrlCase{"http://[::1]:9/a", true},
                      UrlCase{"http://hub.example/a", false}, UrlCase{"http://127.0.0.1.evil.example/a", false},
                      UrlCase{"http://127.0.0.256/a", false}, UrlCase{"http://user@127.0.0.1/a", false},
                      UrlCase{"file:///etc/passwd", false}, UrlCase{"https://", false}, UrlCase{"127.0.0.1/a", false},
                      UrlCase{"http://[::2]/a", false}, UrlCase{"http://10.0.0.1/a", false}));

// Each name in double braces is replaced by its value, and the rest of the endpoint, port
// included, stays as it is.
TEST(Feed, FillsTheEndpointsParts) {
  EXPECT_EQ(feed_url("http://h:1/api/releases/desktop/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64",
                     "0.18.3"),
            "http://h:1/api/releases/desktop/linux/x86_64/0.18.3");
}

// A path keeps the scheme, host and port of the address it came from, and a full address replaces
// it. "//evil.example/x" begins with a slash too but names another host, so it must not be taken
// for a path. It gives nothing, as do a relative path and an empty location.
TEST(Feed, ResolvesRedirects) {
  EXPECT_EQ(resolve_location("http://127.0.0.1:8/a/b", "/c?d=1"), "http://127.0.0.1:8/c?d=1");
  EXPECT_EQ(resolve_location("https://h.example/a", "https://other.example/x"), "https://other.example/x");
  EXPECT_EQ(resolve_location("http://[::1]:5/a", "/z"), "http://[::1]:5/z");
  EXPECT_FALSE(resolve_location("https://h.example/a", "//evil.example/x"));
  EXPECT_FALSE(resolve_location("https://h.example/a", "relative/x"));
  EXPECT_FALSE(resolve_location("https://h.example/a", ""));
}

// No version means that signed_version() must return nothing, which is different from an empty
// string.
struct CommentCase {
  const char* comment;
  std::optional<std::string> version;
};

class SignedVersions : public ::testing::TestWithParam<CommentCase> {};

TEST_P(SignedVersions, AreReadFromTheTrustedComment) { EXPECT_EQ(signed_version(GetParam().comment), GetParam().version); }

// Tokens are separated by spaces or tabs, and the version may stand in any place among them. The
// key must be exactly "version:" at the start of a token, in lower case, with its value directly
// after the colon: "version: 0.19.0" leaves the value empty. A repeated version is refused even
// when both say the same.
INSTANTIATE_TEST_SUITE_P(
    Table, SignedVersions,
    ::testing::Values(CommentCase{"version:0.19.0", "0.19.0"},
                      CommentCase{"version:0.19.0 timestamp:1700000000 file:vantle-0.19.0.tar.gz", "0.19.0"},
                      CommentCase{"timestamp:1700000000\tfile:vantle.tar.gz\tversion:1.0.0-rc.1+b7", "1.0.0-rc.1+b7"},
                      CommentCase{"  version:0.19.0  ", "0.19.0"},
                      // minisign's own comment names no version.
                      CommentCase{"timestamp:1700000000\tfile:vantle.tar.gz\thashed", std::nullopt},
                      CommentCase{"", std::nullopt}, CommentCase{"version:", std::nullopt},
                      CommentCase{"version: 0.19.0", std::nullopt}, CommentCase{"Version:0.19.0", std::nullopt},
                      CommentCase{"myversion:0.19.0", std::nullopt},
                      // Two versions could be read either way: neither counts.
                      CommentCase{"version:0.17.9 version:0.19.0", std::nullopt},
                      CommentCase{"version:0.19.0 version:0.19.0", std::nullopt}));

// `comment` is the trusted comment, `feed` the version on offer and `running` that of this copy.
// An empty `refusal` means the signature holds.
struct BindCase {
  const char* name;
  const char* comment;
  const char* feed;
  const char* running;
  std::optional<std::string> refusal;
};

class SignatureBinding : public ::testing::TestWithParam<BindCase> {};

// Calls the check on plain strings, with no keys involved. The updater applies it only after the
// comment's own signature has been verified.
TEST_P(SignatureBinding, HoldsOnlyForTheFeedsOwnNewerVersion) {
  const auto& c = GetParam();
  EXPECT_EQ(check_signed_version(c.comment, c.feed, c.running), c.refusal);
}

// Two conditions are tested in turn. The signed version must equal the feed's as text, so
// 0.19.0+b2 does not pass for 0.19.0 although the two sort as equal. It must then be newer than
// the running copy, so 0.18.3 on both sides is still refused for 0.18.3. "latest" matches the feed
// but cannot be ranked as a version, and is refused as not newer.
INSTANTIATE_TEST_SUITE_P(
    Table, SignatureBinding,
    ::testing::Values(
        BindCase{"TheSameNewerVersion", "version:0.19.0 file:v.tar.gz", "0.19.0", "0.18.3", std::nullopt},
        BindCase{"AnOlderBuildOfferedAsNewer", "version:0.17.9", "0.19.0", "0.18.3",
                 "This update\u2019s signature is for version 0.17.9, not 0.19.0."},
        BindCase{"TheRunningBuildOfferedAsNewer", "version:0.18.3", "0.19.0", "0.18.3",
                 "This update\u2019s signature is for version 0.18.3, not 0.19.0."},
        BindCase{"ANewerSignatureThanTheFeed", "version:0.19.1", "0.19.0", "0.18.3",
                 "This update\u2019s signature is for version 0.19.1, not 0.19.0."},
        BindCase{"BuildMetadataIsPartOfTheName", "version:0.19.0+b2", "0.19.0", "0.18.3",
                 "This update\u2019s signature is for version 0.19.0+b2, not 0.19.0."},
        BindCase{"NoVersion", "timestamp:1 file:v.tar.gz", "0.19.0", "0.18.3",
                 "This update\u2019s signature names no version, so it was not installed."},
        BindCase{"AnEqualVersion", "version:0.18.3", "0.18.3", "0.18.3",
                 "This update\u2019s signature is for version 0.18.3, which is not newer than this copy (0.18.3), so "
                 "it was not installed."},
        BindCase{"AnOlderVersionOnBothSides", "version:0.17.9", "0.17.9", "0.18.3",
                 "This update\u2019s signature is for version 0.17.9, which is not newer than this copy (0.18.3), so "
                 "it was not installed."},
        BindCase{"NotAVersion", "version:latest", "latest", "0.18.3",
                 "This update\u2019s signature is for version latest, which is not newer than this copy (0.18.3), so "
                 "it was not installed."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantle::framework::update

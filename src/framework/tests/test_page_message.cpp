/*
 * Tests the two directions between a page and its host. Going in, read_page_message turns JSON
 * text into an outcome, a command, arguments and two callback ids, and the cases fix which outcome
 * a faulty text gets. Going out, to_script_json, settle_script and runtime_script write values
 * into JavaScript source, and the cases search that source for exact pieces. The spelling inside
 * the generated script is thus part of what is tested, so rewording the script means changing
 * these strings too.
 */
#include <string>

#include <gtest/gtest.h>

#include "framework/page_message.h"
#include "framework/runtime_script.h"

namespace vantle::framework {
namespace {

// The key the messages are checked against. Several rows below spell it out inside raw literals,
// so a change here has to be made there as well.
const std::string kKey = "0123456789abcdefghij";
using Outcome = PageMessage::Outcome;

TEST(PageMessage, AcceptsAWellFormedRequestWithTheKey) {
  const auto m = read_page_message(R"({"cmd":"set_timing","args":{"active":true},"ok":1,"err":2,"key":")" + kKey + "\"}", kKey);
  ASSERT_EQ(m.outcome, Outcome::Accepted) << m.error;
  EXPECT_EQ(m.command, "set_timing");
  EXPECT_EQ(m.args, nlohmann::json({{"active", true}}));
  EXPECT_EQ(m.ok_callback, 1u);
  EXPECT_EQ(m.err_callback, 2u);
}

TEST(PageMessage, AbsentOrNullArgumentsArriveAsAnEmptyObject) {
  // The first round leaves the args member out altogether, the second writes it as null.
  for (const std::string args : {"", R"("args":null,)"}) {
    const auto m = read_page_message("{\"cmd\":\"x\"," + args + "\"ok\":1,\"err\":2,\"key\":\"" + kKey + "\"}", kKey);
    ASSERT_EQ(m.outcome, Outcome::Accepted);
    EXPECT_EQ(m.args, nlohmann::json::object());
  }
}

struct Refusal {
  const char* name;
  std::string text;
  Outcome outcome;
};

class PageMessageRefusal : public ::testing::TestWithParam<Refusal> {};

// Besides the outcome, a refusal must carry an error text, whatever its reason.
TEST_P(PageMessageRefusal, NeverReachesDispatch) {
  const auto m = read_page_message(GetParam().text, kKey);
  EXPECT_EQ(m.outcome, GetParam().outcome) << m.error;
  EXPECT_FALSE(m.error.empty());
}

// The brackets balance, so this is well-formed JSON and only its depth of 100000 can be the reason
// for refusing it.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// The BadKey rows are otherwise complete requests and the BadRequest rows carry the right key, so
// these rows each fail for a single reason. 1e300 is a valid JSON number but fits no integer
// callback id.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageMessageRefusal,
    ::testing::Values(
        Refusal{"WrongKey", R"({"cmd":"x","ok":1,"err":2,"key":"0123456789abcdefghiX"})", Outcome::BadKey},
        Refusal{"MissingKey", R"({"cmd":"x","ok":1,"err":2})", Outcome::BadKey},
        Refusal{"KeyNotAString", R"({"cmd":"x","ok":1,"err":2,"key":12})", Outcome::BadKey},
        Refusal{"NotJson", "{cmd:", Outcome::Unreadable},
        Refusal{"NotAnObject", "[1,2,3]", Outcome::Unreadable},
        Refusal{"DeepNesting", "{\"a\":" + kDeep + "}", Outcome::Unreadable},
        Refusal{"CommandNotAString", R"({"cmd":7,"ok":1,"err":2,"key":"0123456789abcdefghij"})", Outcome::BadRequest},
        Refusal{"ArgsAnArray", R"({"cmd":"x","args":[1],"ok":1,"err":2,"key":"0123456789abcdefghij"})", Outcome::BadRequest},
        Refusal{"NegativeCallback", R"({"cmd":"x","ok":-1,"err":2,"key":"0123456789abcdefghij"})", Outcome::BadRequest},
        Refusal{"HugeCallback", R"({"cmd":"x","ok":1e300,"err":2,"key":"0123456789abcdefghij"})", Outcome::BadRequest}),
    [](const auto& info) { return std::string(info.param.name); });

// A request the host cannot read at all is still answered when the runtime's leading ids are there,
// so the page's promise settles; without them there is no one to answer.
struct UnreadableCase {
  const char* name;
  std::string body;  // what follows {"ok":17,"err":18, in the runtime's order
  std::string error;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class PageMessageUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

// Runs the same bodies as the next test but with the ids in front. Although the text as a whole
// cannot be parsed, 17 and 18 are still recovered, which turns the outcome into BadRequest.
TEST_P(PageMessageUnreadable, IsAnsweredThroughItsLeadingIds) {
  const auto m = read_page_message(R"({"ok":17,"err":18,)" + GetParam().body, kKey);
  EXPECT_EQ(m.outcome, Outcome::BadRequest);
  EXPECT_EQ(m.ok_callback, 17u);
  EXPECT_EQ(m.err_callback, 18u);
  EXPECT_EQ(m.error, GetParam().error);
}

// Here the ids appear nowhere in the text. The error text stays the same as with ids, and only the
// outcome and the callbacks differ.
TEST_P(PageMessageUnreadable, WithoutLeadingIdsHasNoOneToAnswer) {
  const auto m = read_page_message(R"({"key":"k",)" + GetParam().body, kKey);
  EXPECT_EQ(m.outcome, Outcome::Unreadable);
  EXPECT_FALSE(m.err_callback.has_value());
  EXPECT_EQ(m.error, GetParam().error);
}

// Ends just before the value of args, so a row supplies that value and then the brace that closes
// the request. The key is the right one, which leaves the arguments as the only fault.
const std::string kArgsHead = R"("key":"0123456789abcdefghij","cmd":"x","args":)";

INSTANTIATE_TEST_SUITE_P(
    Cases, PageMessageUnreadable,
    ::testing::Values(
        // JSON.stringify writes a title cut in the middle of an emoji as a lone surrogate escape.
        UnreadableCase{"LoneHighSurrogate", kArgsHead + R"({"title":"Lunch \ud83d"}})", "request is not valid JSON"},
        UnreadableCase{"LoneLowSurrogate", kArgsHead + R"({"title":"\ude00 end"}})", "request is not valid JSON"},
        UnreadableCase{"SurrogateInAKey", kArgsHead + R"({"\ud83d":1}})", "request is not valid JSON"},
        // Past the range of a double: JSON.stringify never writes one, the parser refuses it.
        UnreadableCase{"NumberBeyondDouble", kArgsHead + R"({"n":1e400}})", "request is not valid JSON"},
        UnreadableCase{"CutShort", kArgsHead + R"({"title":"abc)", "request is not valid JSON"},
        UnreadableCase{"TooDeep", kArgsHead + R"({"a":)" + kDeep + "}}", "request nested too deeply"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageMessage, AWellFormedSurrogatePairIsRead) {
  const auto m = read_page_message(
      R"({"ok":1,"err":2,"key":")" + kKey + R"(","cmd":"x","args":{"title":"Lunch \ud83c\udf55"}})", kKey);
  ASSERT_EQ(m.outcome, Outcome::Accepted) << m.error;
  // The pair combines as 0x10000 + (0x3C << 10) + 0x355 = 0x1F355, and the parser must store it as
  // one four-byte character.
  EXPECT_EQ(m.args["title"], "Lunch \xf0\x9f\x8d\x95");  // U+1F355 in UTF-8
}

TEST(PageMessage, HugeNumbersInArgumentsStayReadable) {
  const auto m = read_page_message(R"({"ok":1,"err":2,"key":")" + kKey +
                                       R"(","cmd":"x","args":{"m":123456789012345678901234567890,"f":1.7976931348623157e308}})",
                                   kKey);
  // Integers past 64 bits arrive as floating-point values, and writing them back cannot throw.
  ASSERT_EQ(m.outcome, Outcome::Accepted) << m.error;
  // The value has 30 digits, while the largest unsigned 64-bit integer has 20.
  ASSERT_TRUE(m.args["m"].is_number_float());
  EXPECT_DOUBLE_EQ(m.args["m"].get<double>(), 123456789012345678901234567890.0);
  EXPECT_DOUBLE_EQ(m.args["f"].get<double>(), 1.7976931348623157e308);
  std::string written;
  ASSERT_NO_THROW(written = to_script_json(m.args));
  // Parsing the written text must give equal values, so neither number may lose precision on the
  // way out.
  EXPECT_EQ(nlohmann::json::parse(written), m.args);
}

TEST(PageMessage, DepthIsCountedOutsideStringsOnly) {
  EXPECT_TRUE(json_depth_within(R"({"a":"[[[[[[[[[["})", 2));
  // The escaped quote does not end the string, so the brackets after it are still text and the
  // depth is 1.
  EXPECT_TRUE(json_depth_within(R"({"a":"\"[[[["})", 2));
  // The object, two arrays and the inner object make a depth of 4, so a limit of 3 fails and 4
  // passes: the limit itself is allowed.
  EXPECT_FALSE(json_depth_within(R"({"a":[[{}]]})", 3));
  EXPECT_TRUE(json_depth_within(R"({"a":[[{}]]})", 4));
}

TEST(ScriptJson, CannotBreakOutOfTheScript) {
  const std::string hostile = "</script>\u2028\"); alert(1); (\"";
  const std::string js = to_script_json(hostile);
  EXPECT_EQ(js.find('\n'), std::string::npos);
  EXPECT_EQ(js.find("\xe2\x80\xa8"), std::string::npos);  // U+2028 written as \u2028
  // Escaping may change the spelling but not the value, so parsing gives the original string back.
  EXPECT_EQ(nlohmann::json::parse(js), hostile);
  // By default the JSON library throws when it writes invalid UTF-8, so to_script_json has to
  // handle such bytes in another way.
  EXPECT_NO_THROW(to_script_json(std::string("\xff\xfe bad utf-8")));
}

TEST(RuntimeScript, SealsLabelAndKeyAsLiterals) {
  // The key holds a quote, a backslash and the text of a placeholder. The first two must come out
  // escaped, and @KEY@ must survive as data instead of being replaced by the key again.
  const std::string script = runtime_script("team-7", "ab\"cd\\ef@KEY@ghij0123");
  EXPECT_NE(script.find(R"(const LABEL = "team-7";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const KEY = "ab\"cd\\ef@KEY@ghij0123";)"), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.vantle"), std::string::npos);
  // The second argument is pasted in as it stands, so the caller passes finished JSON, here with
  // the quotes already around ok.
  EXPECT_EQ(settle_script(42, "\"ok\""), "window.__VANTLE_IPC__.settle(42,\"ok\");");
}

TEST(RuntimeScript, SealsTheAppsPageSettingsWithoutSpellingAPlaceholder) {
  const std::string script = runtime_script("main", "k3y", R"({"hubUrl":"http://127.0.0.1:8055","x":"@KEY@"})");
  EXPECT_NE(script.find(R"(const SETTINGS = Object.freeze({"hubUrl":"http://127.0.0.1:8055","x":"\u0040KEY\u0040"});)"),
            std::string::npos);
  EXPECT_NE(script.find(R"(const KEY = "k3y";)"), std::string::npos);
  EXPECT_NE(script.find("settings: SETTINGS"), std::string::npos);
  // Anything but a JSON object is no settings at all.
  for (const char* bad : {"[1]", "\"text\"", "not json", ""}) {
    EXPECT_NE(runtime_script("main", "k", bad).find("const SETTINGS = Object.freeze({});"), std::string::npos) << bad;
  }
}

TEST(RuntimeScript, ReportsTheFirstPaintOnlyWhenAsked) {
  const std::string asked = runtime_script("main", "k", "{}", true);
  const std::string not_asked = runtime_script("quick", "k", "{}", false);
  // The flag is written into the condition as a literal, so both scripts contain the observer code
  // and only this word decides whether it runs.
  EXPECT_NE(asked.find("if (true && typeof PerformanceObserver"), std::string::npos);
  EXPECT_NE(not_asked.find("if (false && typeof PerformanceObserver"), std::string::npos);
  // The report goes through invoke (so it carries the key) under the name the host answers itself.
  EXPECT_NE(asked.find("invoke(\"" + std::string(kPaintedCommand) + "\")"), std::string::npos);
  EXPECT_NE(asked.find("\"first-contentful-paint\""), std::string::npos);
  // A page that draws a placeholder first reports its own first frame; without report_paint the call
  // sends nothing.
  EXPECT_NE(asked.find(R"(document.querySelector('meta[name="vantle-first-frame"][content="page"]'))"), std::string::npos);
  EXPECT_NE(asked.find("painted: painted"), std::string::npos);
  // With true the guard lets the first report through and stops later ones once paintReported is
  // set; with false it returns at once.
  EXPECT_NE(asked.find("if (!true || paintReported) return;"), std::string::npos);
  EXPECT_NE(not_asked.find("if (!false || paintReported) return;"), std::string::npos);
  for (const auto* script : {&asked, &not_asked}) {
    EXPECT_EQ(script->find("@REPORT_PAINT@"), std::string::npos);
    EXPECT_EQ(script->find("@PAINTED@"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantle::framework

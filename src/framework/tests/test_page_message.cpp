#include <string>

#include <gtest/gtest.h>

#include "framework/page_message.h"
#include "framework/runtime_script.h"

namespace vantle::framework {
namespace {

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

TEST_P(PageMessageRefusal, NeverReachesDispatch) {
  const auto m = read_page_message(GetParam().text, kKey);
  EXPECT_EQ(m.outcome, GetParam().outcome) << m.error;
  EXPECT_FALSE(m.error.empty());
}

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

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

TEST(PageMessage, ARequestTooDeepToReadIsStillAnsweredThroughItsLeadingIds) {
  const auto m = read_page_message(R"({"ok":17,"err":18,"key":"k","cmd":"x","args":{"a":)" + kDeep + "}}", kKey);
  EXPECT_EQ(m.outcome, Outcome::BadRequest);
  EXPECT_EQ(m.err_callback, 18u);
  EXPECT_EQ(m.error, "request nested too deeply");
}

TEST(PageMessage, HugeNumbersInArgumentsStayReadable) {
  const auto m = read_page_message(
      R"({"cmd":"x","args":{"n":1e400,"m":123456789012345678901234567890,"s":"\ud800"},"ok":1,"err":2,"key":")" + kKey + "\"}",
      kKey);
  // However the number parser takes these, the outcome is a value, and writing it back cannot throw.
  if (m.outcome == Outcome::Accepted) EXPECT_NO_THROW(to_script_json(m.args));
  else EXPECT_EQ(m.outcome, Outcome::Unreadable);
}

TEST(PageMessage, DepthIsCountedOutsideStringsOnly) {
  EXPECT_TRUE(json_depth_within(R"({"a":"[[[[[[[[[["})", 2));
  EXPECT_TRUE(json_depth_within(R"({"a":"\"[[[["})", 2));
  EXPECT_FALSE(json_depth_within(R"({"a":[[{}]]})", 3));
  EXPECT_TRUE(json_depth_within(R"({"a":[[{}]]})", 4));
}

TEST(ScriptJson, CannotBreakOutOfTheScript) {
  const std::string hostile = "</script>\u2028\"); alert(1); (\"";
  const std::string js = to_script_json(hostile);
  EXPECT_EQ(js.find('\n'), std::string::npos);
  EXPECT_EQ(js.find("\xe2\x80\xa8"), std::string::npos);  // U+2028 written as \u2028
  EXPECT_EQ(nlohmann::json::parse(js), hostile);
  EXPECT_NO_THROW(to_script_json(std::string("\xff\xfe bad utf-8")));
}

TEST(RuntimeScript, SealsLabelAndKeyAsLiterals) {
  const std::string script = runtime_script("team-7", "ab\"cd\\ef@KEY@ghij0123");
  EXPECT_NE(script.find(R"(const LABEL = "team-7";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const KEY = "ab\"cd\\ef@KEY@ghij0123";)"), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.vantle"), std::string::npos);
  EXPECT_EQ(settle_script(42, "\"ok\""), "window.__VANTLE_IPC__.settle(42,\"ok\");");
}

}  // namespace
}  // namespace vantle::framework

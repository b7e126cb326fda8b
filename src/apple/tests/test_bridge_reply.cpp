// The answer parser: what counts as one answer, and the error record's codes, messages and key order.
#include "apple/bridge_reply.h"

#include <gtest/gtest.h>

namespace vantle::apple {
namespace {

using nlohmann::json;

// Each row pairs a raw reply with a one-line rendering of what parsing it must give. describe()
// flattens the parser's optional result into that same notation, so one parameterised test can
// compare plain strings and a mismatch prints both sides readably. The last test goes the other
// way, from an error record to its text, and shares nothing with the rows.
struct ReplyCase {
  // Becomes the test's suffix through the generator at the end of the table, so it must be unique
  // there and hold only letters, digits and underscores.
  const char* name;
  std::string text;
  // "none", or "data:<json>", or "error:<code>|<message>"
  std::string expect;
};

// The empty result is ruled out before the variant is looked into. That keeps "none" apart from an
// answer whose data is null: {"ok":true} gives "data:null". dump() writes without spaces, so
// expected data must be compact too, as in "data:[1,2]".
std::string describe(const std::optional<BridgeResult>& result) {
  if (!result) return "none";
  if (const auto* data = std::get_if<json>(&*result)) return "data:" + data->dump();
  const auto& e = std::get<BridgeError>(*result);
  return "error:" + e.code + "|" + e.message;
}

class ParseBridgeReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ParseBridgeReply, GivesTheAnswerOrNone) { EXPECT_EQ(describe(parse_bridge_reply(GetParam().text)), GetParam().expect); }

// A reply without a boolean "ok" is no answer at all, but once "ok" is false the rest is read
// leniently: a code that is unknown, differs in case or isn't text becomes "failed", and a missing
// or non-text message becomes empty. So "teapot" gives "error:failed|Short and stout."
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBridgeReply,
    ::testing::Values(
        ReplyCase{"data", R"({"ok":true,"data":[1,2]})", "data:[1,2]"},
        ReplyCase{"data_missing_is_null", R"({"ok":true})", "data:null"},
        ReplyCase{"blank_lines_after", "{\"ok\":true,\"data\":1}\n\n\r\n \t", "data:1"},
        ReplyCase{"blanks_before", " \n\t{\"ok\":true,\"data\":\"x\"}", "data:\"x\""},
        ReplyCase{"two_objects", R"({"ok":true,"data":1}{"ok":true,"data":2})", "none"},
        ReplyCase{"two_objects_on_lines", "{\"ok\":true,\"data\":1}\n{\"ok\":true,\"data\":2}\n", "none"},
        ReplyCase{"trailing_text", "{\"ok\":true,\"data\":1} done", "none"},
        ReplyCase{"byte_order_mark", "\xEF\xBB\xBF{\"ok\":true,\"data\":1}", "none"},
        ReplyCase{"form_feed", "{\"ok\":true,\"data\":1}\f", "none"},
        ReplyCase{"vertical_tab", "\v{\"ok\":true,\"data\":1}", "none"},
        ReplyCase{"garbage", "Segmentation fault", "none"},
        ReplyCase{"empty", "", "none"},
        ReplyCase{"array", R"([{"ok":true}])", "none"},
        ReplyCase{"ok_not_boolean", R"({"ok":"true","data":1})", "none"},
        ReplyCase{"ok_missing", R"({"data":1})", "none"},
        ReplyCase{"cut_short", R"({"ok":true,"data":[1,)", "none"},
        ReplyCase{"known_code", R"({"ok":false,"code":"permission","message":"No access."})", "error:permission|No access."},
        ReplyCase{"not_found", R"({"ok":false,"code":"not_found","message":"Gone."})", "error:not_found|Gone."},
        ReplyCase{"unavailable", R"({"ok":false,"code":"unavailable","message":"x"})", "error:unavailable|x"},
        ReplyCase{"unknown_code", R"({"ok":false,"code":"teapot","message":"Short and stout."})", "error:failed|Short and stout."},
        ReplyCase{"code_case_differs", R"({"ok":false,"code":"Permission","message":"m"})", "error:failed|m"},
        ReplyCase{"code_not_text", R"({"ok":false,"code":7,"message":"m"})", "error:failed|m"},
        ReplyCase{"ok_false_alone", R"({"ok":false})", "error:failed|"},
        ReplyCase{"message_not_text", R"({"ok":false,"code":"failed","message":{"a":1}})", "error:failed|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeError, SerialisesCodeThenMessage) {
  EXPECT_EQ(serialize_bridge_error({"not_found", "That calendar is gone."}),
            R"({"code":"not_found","message":"That calendar is gone."})");
  // The input holds a real quote and a real line break; in the raw literal below, the backslashes
  // are literal characters, so the match proves both were escaped.
  EXPECT_EQ(serialize_bridge_error(bridge_error_failed("Quote \" and line\nbreak")),
            R"({"code":"failed","message":"Quote \" and line\nbreak"})");
  // A message holding bytes that are not UTF-8 still serialises (replaced), never throws.
  EXPECT_EQ(serialize_bridge_error(bridge_error_failed("bad \xFF byte")), "{\"code\":\"failed\",\"message\":\"bad \xEF\xBF\xBD byte\"}");
}

}  // namespace
}  // namespace vantle::apple

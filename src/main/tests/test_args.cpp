// Argument decoding against the command table: every kind, its refusals and their exact texts.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/args.h"
#include "main/command_table.h"

namespace vantle::app {
namespace {

using nlohmann::json;

// Decodes against the command's real row, so a case here also fails when a key or kind in the
// table changes.
DecodeResult decode(std::string_view command, const json& raw) {
  const CommandSpec* spec = find_command(command);
  if (!spec) ADD_FAILURE() << "not a command: " << command;
  return decode_args(spec->name, spec->args, raw);
}

// An array nested depth levels deep: 1 gives [], 3 gives [[[]]]. The first array counts as a
// level, so the loop wraps it depth - 1 times.
json nested_arrays(std::size_t depth) {
  json v = json::array();
  for (std::size_t i = 1; i < depth; ++i) v = json::array({std::move(v)});
  return v;
}

// One call and its outcome. An empty error means the call must decode, and only then is check run;
// a case without a check asks for success alone.
struct DecodeCase {
  std::string label;
  std::string command;
  json args;
  std::string error;                         // expected failure text; empty when it decodes
  std::function<void(const Args&)> check{};  // run on the decoded arguments
};

// Lets GoogleTest print a failing case by its label instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.label; }

class DecodesArguments : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesArguments, AsTheTableSays) {
  const DecodeCase& c = GetParam();
  DecodeResult r = decode(c.command, c.args);
  if (c.error.empty()) {
    // ASSERT rather than EXPECT, because the next line dereferences args, which a failed decode
    // does not provide.
    ASSERT_TRUE(r.ok()) << r.error;
    if (c.check) c.check(*r.args);
  } else {
    ASSERT_FALSE(r.ok());
    // The whole text is compared, so any change of wording in the decoder has to be made here too.
    EXPECT_EQ(r.error, c.error);
  }
}

// Kept as digits and spliced into JSON source, so the parser itself picks the number type. This is
// the largest value it holds as an integer; one more, 18446744073709551616, becomes a floating
// point number, which is why that refusal speaks of a floating point.
const std::string kU64Max = "18446744073709551615";

// Refusals come in two forms: "invalid type" for the wrong sort of value and "invalid value" for
// the right sort out of range, such as -1 for an unsigned integer. When several keys are bad, the
// first in the table's order is reported: with title missing and toggleLabel given 3, the text
// names title. The label becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodesArguments,
    ::testing::Values(
        // string
        DecodeCase{"string_accepted", "play_chime", {{"kind", "break"}}, "",
                   [](const Args& a) { EXPECT_EQ(a.str("kind"), "break"); }},
        DecodeCase{"string_missing", "play_chime", json::object(), "command play_chime missing required key kind"},
        DecodeCase{"string_null", "play_chime", {{"kind", nullptr}},
                   "invalid args `kind` for command `play_chime`: invalid type: null, expected a string"},
        DecodeCase{"string_given_integer", "play_chime", {{"kind", 5}},
                   "invalid args `kind` for command `play_chime`: invalid type: integer `5`, expected a string"},
        DecodeCase{"string_given_object", "apple_note", {{"id", {{"a", 1}}}},
                   "invalid args `id` for command `apple_note`: invalid type: object, expected a string"},
        // set_tray_state: null title, missing toggle label, empty title, table order
        DecodeCase{"tray_title_null", "set_tray_state",
                   {{"title", nullptr}, {"toggleLabel", "Pause"}, {"toggleEnabled", true}, {"stopEnabled", true}},
                   "invalid args `title` for command `set_tray_state`: invalid type: null, expected a string"},
        DecodeCase{"tray_without_toggle_label", "set_tray_state",
                   {{"title", "12:00"}, {"toggleEnabled", true}, {"stopEnabled", true}},
                   "command set_tray_state missing required key toggleLabel"},
        DecodeCase{"tray_first_failing_key_in_table_order", "set_tray_state",
                   {{"stopEnabled", "yes"}, {"toggleLabel", 3}},
                   "command set_tray_state missing required key title"},
        DecodeCase{"tray_empty_title_clears", "set_tray_state",
                   {{"title", ""}, {"toggleLabel", "Resume"}, {"toggleEnabled", true}, {"stopEnabled", false}}, "",
                   [](const Args& a) {
                     // An empty string is a value and decodes, unlike the null title refused
                     // above.
                     EXPECT_EQ(a.str("title"), "");
                     EXPECT_EQ(a.str("toggleLabel"), "Resume");
                     EXPECT_TRUE(a.boolean("toggleEnabled"));
                     EXPECT_FALSE(a.boolean("stopEnabled"));
                   }},
        // boolean
        DecodeCase{"boolean_accepted", "set_timing", {{"active", false}}, "",
                   [](const Args& a) { EXPECT_FALSE(a.boolean("active")); }},
        DecodeCase{"boolean_given_string", "set_timing", {{"active", "true"}},
                   "invalid args `active` for command `set_timing`: invalid type: string \"true\", expected a boolean"},
        DecodeCase{"boolean_given_one", "team_window_on_top", {{"onTop", 1}},
                   "invalid args `onTop` for command `team_window_on_top`: invalid type: integer `1`, expected a boolean"},
        // unsigned integer
        DecodeCase{"workspace_twelve", "open_team_window", {{"workspaceId", 12}, {"title", "Acme"}}, "",
                   [](const Args& a) {
                     // A whole number is accepted here, while 3.5 and -1 for the same key are
                     // refused below with different texts.
                     EXPECT_EQ(a.u64("workspaceId"), 12u);
                     EXPECT_EQ(a.str("title"), "Acme");
                   }},
        DecodeCase{"workspace_fraction", "open_team_window", {{"workspaceId", 3.5}, {"title", "Acme"}},
                   "invalid args `workspaceId` for command `open_team_window`: invalid type: floating point "
                   "`3.5`, expected an unsigned integer"},
        DecodeCase{"workspace_negative", "open_team_window", {{"workspaceId", -1}, {"title", "Acme"}},
                   "invalid args `workspaceId` for command `open_team_window`: invalid value: integer `-1`, "
                   "expected an unsigned integer"},
        DecodeCase{"u64_largest", "busy_bar_handled", json::parse(R"({"seq":)" + kU64Max + R"(,"outcome":"ok"})"),
                   "", [](const Args& a) { EXPECT_EQ(a.u64("seq"), UINT64_MAX); }},
        DecodeCase{"u64_beyond_64_bits", "busy_bar_handled",
                   json::parse(R"({"seq":18446744073709551616,"outcome":"ok"})"),
                   "invalid args `seq` for command `busy_bar_handled`: invalid type: floating point "
                   "`1.8446744073709552e+19`, expected an unsigned integer"},
        DecodeCase{"u64_given_numeric_string", "busy_bar_handled", {{"seq", "7"}, {"outcome", "ok"}},
                   "invalid args `seq` for command `busy_bar_handled`: invalid type: string \"7\", expected an "
                   "unsigned integer"},
        // u32
        DecodeCase{"u32_largest", "apple_notes", {{"limit", 4294967295u}}, "",
                   [](const Args& a) {
                     // 4294967295 is the last value that fits 32 bits; the next case goes one
                     // higher and is refused. The query is left out here, which an optional string
                     // allows, and it reads back as no value.
                     EXPECT_EQ(a.u64("limit"), 4294967295u);
                     EXPECT_FALSE(a.opt_str("query").has_value());
                   }},
        DecodeCase{"u32_too_big", "apple_notes", {{"query", "x"}, {"limit", 4294967296u}},
                   "invalid args `limit` for command `apple_notes`: invalid value: integer `4294967296`, expected "
                   "an unsigned 32-bit integer (0 to 4294967295)"},
        // port
        DecodeCase{"port_70000", "apple_local_network_probe", {{"host", "127.0.0.1"}, {"port", 70000}},
                   "invalid args `port` for command `apple_local_network_probe`: invalid value: integer `70000`, "
                   "expected a port (0 to 65535)"},
        DecodeCase{"port_bounds", "apple_local_network_probe", {{"host", "localhost"}, {"port", 65535}}, "",
                   [](const Args& a) { EXPECT_EQ(a.u64("port"), 65535u); }},
        DecodeCase{"port_zero", "apple_local_network_probe", {{"host", "localhost"}, {"port", 0}}, "",
                   [](const Args& a) { EXPECT_EQ(a.u64("port"), 0u); }},
        // number
        DecodeCase{"number_integer_and_float", "apple_events", {{"from", -5}, {"to", 1.7e12}}, "",
                   [](const Args& a) {
                     // An integer is accepted for a number and read back as a double, so -5
                     // becomes -5.0. Leaving out calendarIds gives no list, which is not the same
                     // as an empty one.
                     EXPECT_EQ(a.number("from"), -5.0);
                     EXPECT_EQ(a.number("to"), 1.7e12);
                     EXPECT_FALSE(a.opt_str_list("calendarIds").has_value());
                   }},
        DecodeCase{"number_given_string", "apple_events", {{"from", "today"}, {"to", 1}},
                   "invalid args `from` for command `apple_events`: invalid type: string \"today\", expected a "
                   "finite number"},
        DecodeCase{"number_not_finite", "apple_events", {{"from", 0}, {"to", INFINITY}},
                   "invalid args `to` for command `apple_events`: invalid value: floating point `inf`, expected a "
                   "finite number"},
        // number or null
        DecodeCase{"opt_number_null", "apple_reminders", {{"listId", "L1"}, {"completedSince", nullptr}}, "",
                   [](const Args& a) {
                     // Null is accepted for an optional number and reads back as no value, not as
                     // zero.
                     EXPECT_EQ(a.str("listId"), "L1");
                     EXPECT_FALSE(a.opt_number("completedSince").has_value());
                   }},
        DecodeCase{"opt_number_value", "apple_reminders", {{"listId", "L1"}, {"completedSince", 1700000000000}},
                   "", [](const Args& a) { EXPECT_EQ(a.opt_number("completedSince"), 1700000000000.0); }},
        DecodeCase{"opt_number_given_boolean", "apple_reminders", {{"listId", "L1"}, {"completedSince", true}},
                   "invalid args `completedSince` for command `apple_reminders`: invalid type: boolean `true`, "
                   "expected a finite number or null"},
        // JSON
        DecodeCase{"json_object", "apple_reminder_save", {{"input", {{"title", "Buy milk"}, {"due", 1}}}}, "",
                   [](const Args& a) { EXPECT_EQ(a.json("input"), json({{"title", "Buy milk"}, {"due", 1}})); }},
        DecodeCase{"json_null_is_a_value", "apple_event_update", {{"input", nullptr}}, "",
                   [](const Args& a) { EXPECT_TRUE(a.json("input").is_null()); }},
        DecodeCase{"json_missing", "apple_event_create", json::object(),
                   "command apple_event_create missing required key input"},
        DecodeCase{"json_nesting_within_limit", "apple_event_create", {{"input", nested_arrays(kMaxJsonDepth)}},
                   "", [](const Args& a) { EXPECT_TRUE(a.json("input").is_array()); }},
        DecodeCase{"json_nesting_too_deep", "apple_event_create", {{"input", nested_arrays(kMaxJsonDepth + 1)}},
                   "invalid args `input` for command `apple_event_create`: invalid value: JSON nested more than "
                   "256 levels deep, expected a JSON value at most 256 levels deep"},
        // string / JSON or null: busy_bar_keep with url absent
        DecodeCase{"keep_without_url", "busy_bar_keep", json::object(), "",
                   [](const Args& a) {
                     // All three keys are missing. The optional strings read as no value, but
                     // json() returns a JSON value and not an optional, so a missing body reads as
                     // JSON null.
                     EXPECT_FALSE(a.opt_str("url").has_value());
                     EXPECT_FALSE(a.opt_str("token").has_value());
                     EXPECT_TRUE(a.json("body").is_null());
                   }},
        DecodeCase{"keep_with_all", "busy_bar_keep",
                   {{"url", "http://127.0.0.1:8080/api"}, {"token", nullptr}, {"body", {{"app", "v"}}}}, "",
                   [](const Args& a) {
                     // An explicit null for token gives the same result as leaving it out.
                     EXPECT_EQ(a.opt_str("url"), "http://127.0.0.1:8080/api");
                     EXPECT_FALSE(a.opt_str("token").has_value());
                     EXPECT_EQ(a.json("body")["app"], "v");
                   }},
        DecodeCase{"opt_string_given_integer", "busy_bar_listen", {{"address", 5}},
                   "invalid args `address` for command `busy_bar_listen`: invalid type: integer `5`, expected a "
                   "string or null"},
        // list of strings or null
        DecodeCase{"list_of_strings", "apple_events", {{"from", 0}, {"to", 1}, {"calendarIds", {"a", "b"}}}, "",
                   [](const Args& a) {
                     // The strings come back in the order given. In the next case the 3 is refused
                     // with its position, counted from zero: index 1.
                     EXPECT_EQ(a.opt_str_list("calendarIds"), (std::vector<std::string>{"a", "b"}));
                   }},
        DecodeCase{"list_with_a_number", "apple_events", {{"from", 0}, {"to", 1}, {"calendarIds", {"a", 3}}},
                   "invalid args `calendarIds` for command `apple_events`: invalid type: integer `3` at index 1, "
                   "expected a list of strings or null"},
        DecodeCase{"list_given_string", "apple_events", {{"from", 0}, {"to", 1}, {"calendarIds", "a"}},
                   "invalid args `calendarIds` for command `apple_events`: invalid type: string \"a\", expected a "
                   "list of strings or null"},
        // the arguments object itself
        DecodeCase{"extra_keys_ignored", "system_idle_seconds", {{"extra", 1}, {"deep", nested_arrays(5000)}}, ""},
        DecodeCase{"extra_keys_ignored_beside_arguments", "set_timing", {{"active", true}, {"other", "x"}}, "",
                   [](const Args& a) { EXPECT_TRUE(a.boolean("active")); }},
        DecodeCase{"no_arguments_as_null", "relaunch_fresh", nullptr, ""},
        DecodeCase{"null_arguments_for_a_command_with_arguments", "set_timing", nullptr,
                   "command set_timing missing required key active"},
        DecodeCase{"arguments_not_an_object", "system_idle_seconds", json::array({1}),
                   "invalid args for command `system_idle_seconds`: expected an object of named arguments, found "
                   "array"},
        DecodeCase{"arguments_a_string", "set_timing", "active",
                   "invalid args for command `set_timing`: expected an object of named arguments, found string "
                   "\"active\""}),
    [](const auto& info) { return info.param.label; });

TEST(ArgumentFailureTexts, ShortenLongStringsWithoutBreakingUtf8) {
  // 31 ASCII bytes, then a two-byte character straddling the cut.
  const std::string value = std::string(31, 'a') + "é" + std::string(10000, 'b');
  DecodeResult r = decode("set_timing", {{"active", value}});
  ASSERT_FALSE(r.ok());
  // The offending string is over 10000 bytes long, so this bound shows that the message does not
  // carry it whole.
  EXPECT_LT(r.error.size(), 160u);
  // The first 31 bytes are kept and the next character takes two. A cut after 32 bytes would keep
  // half of it, so the whole character is dropped and the ellipsis follows the last a.
  EXPECT_EQ(r.error, "invalid args `active` for command `set_timing`: invalid type: string \"" +
                         std::string(31, 'a') + "…\", expected a boolean");
  // dump() throws on invalid UTF-8 by default, which makes it the check here.
  EXPECT_NO_THROW((void)json(r.error).dump());  // the reply text must stay valid UTF-8
}

// Asking for an argument the command does not have, or as another kind, is a mistake in the
// program and not in the page's input. It therefore throws logic_error instead of returning an
// error text.
TEST(ArgumentReading, RefusesKeysAndKindsOutsideTheCommandsRow) {
  DecodeResult r = decode("open_team_window", {{"workspaceId", 3}, {"title", "T"}});
  ASSERT_TRUE(r.ok());
  // The key must be spelled as in the table: workspaceId is there, workspace_id is not.
  EXPECT_THROW((void)r.args->str("workspace_id"), std::logic_error);
  EXPECT_THROW((void)r.args->boolean("title"), std::logic_error);
  // json() is no catch-all reader; it refuses an argument whose kind is a string.
  EXPECT_THROW((void)r.args->json("title"), std::logic_error);
}

// Arguments the page would send for `spec`: one valid value per key.
json valid_args(const CommandSpec& spec) {
  // Each value suits all the kinds that share its case: 1 fits the 64-bit, 32-bit and port ranges
  // alike, and 1.5 shows that a number may have a fraction.
  json args = json::object();
  for (const ArgSpec& a : spec.args) {
    // A kind with no case here would leave its key out, and for a required argument the decode
    // then fails with a missing key.
    switch (a.kind) {
      case ArgKind::String: case ArgKind::OptString: args[std::string(a.key)] = "x"; break;
      case ArgKind::Boolean: args[std::string(a.key)] = true; break;
      case ArgKind::U64: case ArgKind::U32: case ArgKind::Port: args[std::string(a.key)] = 1; break;
      case ArgKind::Number: case ArgKind::OptNumber: args[std::string(a.key)] = 1.5; break;
      case ArgKind::Json: case ArgKind::OptJson: args[std::string(a.key)] = {{"k", 1}}; break;
      case ArgKind::OptStringList: args[std::string(a.key)] = {"x"}; break;
    }
  }
  return args;
}

TEST(ArgumentDecoding, HandlesEveryKindOfTheTable) {
  // Every row decodes from values the page would send, so no kind lacks a decoder.
  for (const CommandSpec& spec : command_table()) {
    DecodeResult r = decode_args(spec.name, spec.args, valid_args(spec));
    EXPECT_TRUE(r.ok()) << spec.name << ": " << r.error;
    if (r.ok()) {
      // Checks that every key of the row was stored, since a decoder that skipped one could still
      // report success.
      EXPECT_EQ(r.args->size(), spec.args.size()) << spec.name;
    }
  }
}

// A second, simpler statement of what each kind takes, written apart from the decoder so that the
// two can be compared. It is right only for the probe values of the test below and does not check
// upper limits.
bool kind_accepts(ArgKind kind, const json& v) {
  switch (kind) {
    case ArgKind::String: return v.is_string();
    case ArgKind::OptString: return v.is_string() || v.is_null();
    case ArgKind::Boolean: return v.is_boolean();
    case ArgKind::U64: case ArgKind::U32: case ArgKind::Port:
      // Of the probes only 7 passes: -1 is negative, and 3.5 is not stored as an integer. The
      // upper limits of the 32-bit and port kinds do not matter for a value this small.
      return v.is_number_integer() && v.get<std::int64_t>() >= 0;  // small probes only
    case ArgKind::Number: return v.is_number();
    case ArgKind::OptNumber: return v.is_number() || v.is_null();
    // Both take any value, null included; they differ only in whether the key may be left out.
    case ArgKind::Json: case ArgKind::OptJson: return true;
    // The one array among the probes is empty, so there are no elements to check for being
    // strings.
    case ArgKind::OptStringList: return v.is_null() || (v.is_array() && v.empty());
  }
  // Reached only by a value that no case names.
  return false;
}

// Tries every argument of every command with each probe, then without its key, so a command added
// to the table is covered with no new test code.
TEST(ArgumentDecoding, EveryArgumentRefusesOtherTypesNamingItsKeyAndCommand) {
  // At least one value of each JSON type, with numbers split into negative, positive and
  // fractional because the kinds treat those differently.
  const json probes[] = {nullptr, true, -1, 7, 3.5, "s", json::array(), json::object()};
  for (const CommandSpec& spec : command_table()) {
    for (const ArgSpec& a : spec.args) {
      for (const json& probe : probes) {
        // Starts again from valid values, so the probed key is the only one that can be wrong and
        // the error must name it.
        json args = valid_args(spec);
        args[std::string(a.key)] = probe;
        DecodeResult r = decode_args(spec.name, spec.args, args);
        // Adds the command, key and probe to any failure below, which would otherwise not show
        // which combination broke.
        SCOPED_TRACE(std::string(spec.name) + " " + std::string(a.key) + " = " + probe.dump());
        if (kind_accepts(a.kind, probe)) {
          EXPECT_TRUE(r.ok()) << r.error;
          continue;
        }
        ASSERT_FALSE(r.ok());
        // An empty detail leaves just the opening of the message, with the key and command in it,
        // for comparing as a prefix.
        const std::string head = invalid_arg_text(spec.name, a.key, "");
        // Either form will do: for an unsigned integer, -1 is an invalid value while true is an
        // invalid type.
        EXPECT_TRUE(r.error.starts_with(head + "invalid type: ") || r.error.starts_with(head + "invalid value: "))
            << r.error;
        // The text must also say what would have been accepted, in the words that belong to this
        // kind.
        EXPECT_NE(r.error.find(std::string(expected_text(a.kind))), std::string::npos) << r.error;
      }
      // Leaving the key out is refused exactly when the kind has no "or null".
      json args = valid_args(spec);
      // A missing key is a separate case from null: a JSON argument takes null as its value but
      // still has to be present.
      args.erase(std::string(a.key));
      DecodeResult r = decode_args(spec.name, spec.args, args);
      // Json is left out of this list on purpose, since only the kinds with "or null" may be
      // absent.
      const bool optional = a.kind == ArgKind::OptString || a.kind == ArgKind::OptNumber ||
                            a.kind == ArgKind::OptJson || a.kind == ArgKind::OptStringList;
      // Comparing the two booleans checks both directions: optional keys must decode when absent,
      // and required ones must not.
      EXPECT_EQ(r.ok(), optional) << spec.name << " " << a.key;
      if (!optional) {
        EXPECT_EQ(r.error, missing_key_text(spec.name, a.key));
      }
    }
  }
}

}  // namespace
}  // namespace vantle::app

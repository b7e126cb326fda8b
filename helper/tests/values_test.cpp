// The value conventions: times, texts, colours and the access texts.

#include "commands.h"
#include "local_time.h"
#include "support.h"
#include "values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantle::apple {
namespace {

using testing::local_ms;

// PrintTo makes a failing case show its name instead of a dump of its bytes.
struct MillisCase {
  const char* name;
  std::optional<Millis> instant;
  Json expected;
  friend void PrintTo(const MillisCase& c, std::ostream* os) { *os << c.name; }
};

class MillisTable : public ::testing::TestWithParam<MillisCase> {};

// Going away from zero matters for times before the epoch: -0.5 becomes -1, where adding a half
// and rounding down would give 0.
TEST_P(MillisTable, RoundsToWholeMillisecondsHalvesAwayFromZero) {
  EXPECT_EQ(millis(GetParam().instant), GetParam().expected);
}

// The last argument turns each case name into the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, MillisTable,
    ::testing::Values(MillisCase{"no_instant_is_null", std::nullopt, nullptr},
                      MillisCase{"whole_passes_through", 1797375600000.0, 1797375600000LL},
                      MillisCase{"half_after_rounds_up", 1000.5, 1001},
                      MillisCase{"below_half_rounds_down", 1000.4, 1000},
                      MillisCase{"half_before_epoch_rounds_to_minus_one", -0.5, -1},
                      MillisCase{"not_finite_is_null", std::numeric_limits<double>::infinity(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
  const char* name;
  Json request;
  std::optional<Millis> expected;
  friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
};

class DateTable : public ::testing::TestWithParam<DateCase> {};

// The value is wrapped in an object because the lookup by key is tested along with the conversion.
TEST_P(DateTable, OnlyAJsonNumberCountsAsATime) {
  const Json input = {{"at", GetParam().request}};
  EXPECT_EQ(date(input, "at"), GetParam().expected);
}

// Nothing is converted on the way: digits in quotes stay text and true is not 1. The value 1e300
// is a finite number but lies beyond the largest date accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, DateTable,
    ::testing::Values(DateCase{"whole_number", 1797375600000LL, 1797375600000.0},
                      DateCase{"fraction_is_kept", 1.25, 1.25},
                      DateCase{"negative_number", -5, -5.0},
                      DateCase{"boolean_is_none", true, std::nullopt},
                      DateCase{"text_of_digits_is_none", "1797375600000", std::nullopt},
                      DateCase{"null_is_none", nullptr, std::nullopt},
                      DateCase{"object_is_none", Json::object(), std::nullopt},
                      DateCase{"beyond_any_date_is_none", 1e300, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Date, AnAbsentKeyIsNone) { EXPECT_EQ(date(Json::object(), "at"), std::nullopt); }

struct HexCase {
  const char* name;
  std::optional<Colour> colour;
  Json expected;
  friend void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }
};

class HexTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexTable, WritesUpperCaseRgb) { EXPECT_EQ(hex(GetParam().colour), GetParam().expected); }

// A half gives 0.5 * 255 = 127.5, which rounds to 128 and is written 80. The fractions of 171, 205
// and 239 come back as AB, CD and EF.
INSTANTIATE_TEST_SUITE_P(
    Values, HexTable,
    ::testing::Values(HexCase{"no_colour_is_null", std::nullopt, nullptr},
                      HexCase{"half_rounds_up", Colour{1.0, 0.5, 0.0}, "#FF8000"},
                      HexCase{"above_one_is_FF", Colour{1.7, 0.0, 0.0}, "#FF0000"},
                      HexCase{"below_zero_is_00", Colour{-0.3, 1.0, 1.0}, "#00FFFF"},
                      HexCase{"digits_are_upper_case", Colour{171 / 255.0, 205 / 255.0, 239 / 255.0}, "#ABCDEF"},
                      HexCase{"not_a_number_is_null", Colour{std::nan(""), 0, 0}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a string of no length becomes null. Spaces count as content and keep their place.
TEST(Text, AbsentOrEmptyIsNullAndOtherTextsPassUntrimmed) {
  EXPECT_EQ(text(std::nullopt), nullptr);
  EXPECT_EQ(text(std::string()), nullptr);
  EXPECT_EQ(text(std::string("  a  ")), "  a  ");
}

// Write-only access does not let a program read events, so it must not pass as granted.
TEST(Access, WriteOnlyRestrictedAndDeniedAllCountAsDenied) {
  EXPECT_EQ(access_text(SystemAccess::not_determined), "undetermined");
  EXPECT_EQ(access_text(SystemAccess::full), "granted");
  EXPECT_EQ(access_text(SystemAccess::write_only), "denied");
  EXPECT_EQ(access_text(SystemAccess::restricted), "denied");
  EXPECT_EQ(access_text(SystemAccess::denied), "denied");
}

// The no-break, em and ideographic spaces take several bytes each in UTF-8, so a test of single
// bytes would not recognise them.
TEST(Blank, WhiteSpaceAndLineBreaksOfAnyKindAreBlank) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\r\n"));
  EXPECT_TRUE(is_blank("\u00A0\u2003\u3000"));
  EXPECT_FALSE(is_blank(" a "));
}

// The missing hour is what makes the result untimed. The instant is still set, to the start of
// that day in the fixed zone.
TEST(Due, ADateWithoutATimeIsLocalMidnightAndUntimed) {
  auto when = due(DueParts{2026, 12, 16, std::nullopt, std::nullopt, std::nullopt, ""});
  ASSERT_TRUE(when);
  EXPECT_EQ(when->instant, local_ms("2026-12-16 00:00"));
  EXPECT_FALSE(when->timed);
}

TEST(Due, ATimeIsReadInItsOwnZoneOrElseTheCurrentOne) {
  // An empty zone name means the current zone, and missing seconds count as zero.
  EXPECT_EQ(due(DueParts{2026, 12, 16, 14, 30, std::nullopt, ""})->instant, local_ms("2026-12-16 14:30"));
  // Berlin is one hour ahead of UTC in December and New York five behind, so 13:30 and 08:30 name
  // the same instant as 14:30 local.
  EXPECT_EQ(due(DueParts{2026, 12, 16, 13, 30, 0, "UTC"})->instant, local_ms("2026-12-16 14:30"));
  EXPECT_EQ(due(DueParts{2026, 12, 16, 8, 30, 0, "America/New_York"})->instant, local_ms("2026-12-16 14:30"));
  EXPECT_TRUE(due(DueParts{2026, 12, 16, 8, 30, 0, "America/New_York"})->timed);
  // An unknown zone gives no value at all instead of falling back to the current zone, which would
  // place the reminder at a wrong time.
  EXPECT_FALSE(due(DueParts{2026, 12, 16, 8, 30, 0, "Nowhere/Atlantis"}));
}

// A timed instant must survive the split into parts unchanged. For a date the hour is left out, so
// 09:15 comes back as midnight of the same day.
TEST(Due, PartsRoundTripTheInstantAndDropTheTimeForADate) {
  const Millis at = local_ms("2026-07-01 09:15");
  EXPECT_EQ(due(due_parts(at, true))->instant, at);
  const auto date_only = due_parts(at, false);
  EXPECT_FALSE(date_only.hour);
  EXPECT_EQ(due(date_only)->instant, local_ms("2026-07-01 00:00"));
}

// In Berlin the clocks go from 02:00 to 03:00 on this date, so the day has 23 hours. Adding a flat
// 24 hours would land at 01:00 on the next day.
TEST(LocalDays, DaysFollowTheLocalCalendarAcrossDaylightSaving) {
  EXPECT_EQ(start_of_day(local_ms("2026-03-29 15:00")), local_ms("2026-03-29 00:00"));
  EXPECT_EQ(add_days(local_ms("2026-03-29 00:00"), 1) - local_ms("2026-03-29 00:00"), 23 * 3600 * 1000.0);
}

}  // namespace
}  // namespace vantle::apple

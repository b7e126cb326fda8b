#include "busy/bar_input.h"

#include <gtest/gtest.h>

#include "busy/tests/pb_encode.h"

using namespace vantle::busy;
using namespace vantle::busy::testing;

namespace {

std::vector<BarEvent> decode(const Buf& b) {
  return decode_status_message(Bytes(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

const BarEvent kKey2Down = BarEvent::key_event(2, true);
const BarEvent kKey2Up = BarEvent::key_event(2, false);

}  // namespace

struct DecodeCase {
  const char* name;
  Buf message;
  std::vector<BarEvent> events;
};

class StatusDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StatusDecoding, FindsKeyAndDialEventsAtTheirFieldPaths) { EXPECT_EQ(decode(GetParam().message), GetParam().events); }

INSTANTIATE_TEST_SUITE_P(
    Messages, StatusDecoding,
    ::testing::Values(
        DecodeCase{"KeyDown", status_with(key_event(2, 0)), {kKey2Down}},
        DecodeCase{"KeyUp", status_with(key_event(2, 1)), {kKey2Up}},
        DecodeCase{"AnyNonZeroStateIsUp", status_with(key_event(7, 5)), {BarEvent::key_event(7, false)}},
        DecodeCase{"EmptyKeyEventIsKey0Down", status_with(lfield(1, "")), {BarEvent::key_event(0, true)}},
        DecodeCase{"FirstValueOfARepeatedFieldCounts",
                   status_with(lfield(1, vfield(1, 4) + vfield(1, 9))), {BarEvent::key_event(4, true)}},
        DecodeCase{"DialForward", status_with(dial_event(2)), {BarEvent::dial_event(1)}},
        DecodeCase{"DialBack", status_with(dial_event(1)), {BarEvent::dial_event(-1)}},
        DecodeCase{"EmptyDialIsBack", status_with(lfield(3, "")), {BarEvent::dial_event(-1)}},
        DecodeCase{"SeveralEventsInOrder",
                   status_with(key_event(2, 0) + dial_event(2) + key_event(2, 1)),
                   {kKey2Down, BarEvent::dial_event(1), kKey2Up}},
        DecodeCase{"RepeatedStatusAndInputRecords",
                   cat({status_with(key_event(1, 0)), lfield(2, lfield(11, dial_event(1)) + lfield(11, key_event(3, 1)))}),
                   {BarEvent::key_event(1, true), BarEvent::dial_event(-1), BarEvent::key_event(3, false)}},
        DecodeCase{"OtherFieldNumbersAreNotEvents",
                   cat({lfield(3, lfield(11, key_event(2, 0))), lfield(2, lfield(12, key_event(2, 0))),
                        status_with(lfield(2, vfield(1, 1)))}),
                   {}},
        DecodeCase{"SkipsUnknownFieldsOfEveryWireType",
                   cat({vfield(1, 300), tag(4, 1) + Buf(8, '\xff'), tag(5, 5) + Buf(4, '\xff'), lfield(6, "xyz"),
                        lfield(2, cat({vfield(9, 1), tag(8, 1) + Buf(8, 0), tag(7, 5) + Buf(4, 0), lfield(11,
                            cat({tag(9, 5) + Buf(4, 1), key_event(2, 0)}))}))}),
                   {kKey2Down}},
        DecodeCase{"UnknownFieldsInsideAnEvent",
                   status_with(lfield(1, cat({tag(5, 1) + Buf(8, 0), lfield(6, "ab"), vfield(1, 3), tag(7, 5) + Buf(4, 0)}))),
                   {BarEvent::key_event(3, true)}},
        DecodeCase{"GroupWireTypeStopsTheScanKeepingEarlierEvents",
                   cat({status_with(key_event(2, 0)), tag(9, 3), status_with(key_event(2, 1))}), {kKey2Down}},
        DecodeCase{"WireType6Stops", cat({status_with(dial_event(2)), tag(9, 6), status_with(dial_event(2))}),
                   {BarEvent::dial_event(1)}},
        DecodeCase{"WireType7Stops", cat({status_with(dial_event(2)), tag(9, 7), status_with(dial_event(2))}),
                   {BarEvent::dial_event(1)}},
        DecodeCase{"TruncatedLengthStopsTheScan",
                   cat({status_with(key_event(2, 0)), tag(2, 2) + varint(50) + "short"}), {kKey2Down}},
        DecodeCase{"TruncatedInnerLength", status_with(key_event(1, 0) + tag(1, 2) + varint(9) + "ab"),
                   {BarEvent::key_event(1, true)}},
        DecodeCase{"HugeLengthDoesNotWrap", cat({status_with(key_event(2, 0)), tag(2, 2) + varint(~0ull)}), {kKey2Down}},
        DecodeCase{"OverLongVarintStops",
                   cat({status_with(key_event(2, 0)), tag(1, 0) + Buf(11, '\x80') + "\x01", status_with(key_event(2, 1))}),
                   {kKey2Down}},
        DecodeCase{"VarintCutOffAtTheEnd", cat({status_with(key_event(2, 0)), Buf("\x08\xff")}), {kKey2Down}},
        DecodeCase{"TruncatedFixed64", cat({status_with(key_event(2, 0)), tag(3, 1) + "1234"}), {kKey2Down}},
        DecodeCase{"EmptyMessage", Buf(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Varint, ReadsTenByteValuesAndRefusesAnEleventhByte) {
  const Buf max = varint(~0ull);
  ASSERT_EQ(max.size(), 10u);
  std::size_t pos = 0;
  EXPECT_EQ(read_varint(Bytes(reinterpret_cast<const std::uint8_t*>(max.data()), max.size()), pos), ~0ull);
  EXPECT_EQ(pos, 10u);

  const Buf eleven = Buf(10, '\x80') + "\x01";
  pos = 0;
  EXPECT_FALSE(read_varint(Bytes(reinterpret_cast<const std::uint8_t*>(eleven.data()), eleven.size()), pos));
}

TEST(BarInput, PayloadCarriesKindKeyDownStepAndSeq) {
  EXPECT_EQ(input_payload(kKey2Up, 7),
            nlohmann::json::parse(R"({"kind":"key","key":2,"down":false,"step":null,"seq":7})"));
  EXPECT_EQ(input_payload(BarEvent::dial_event(-1), 8),
            nlohmann::json::parse(R"({"kind":"dial","key":null,"down":null,"step":-1,"seq":8})"));
}

TEST(BarInput, DescribesEventsForTheLog) {
  EXPECT_EQ(describe(kKey2Down), "key 2 down");
  EXPECT_EQ(describe(BarEvent::key_event(0, false)), "key 0 up");
  EXPECT_EQ(describe(BarEvent::dial_event(1)), "dial +1");
  EXPECT_EQ(describe(BarEvent::dial_event(-1)), "dial -1");
}

// The answer reader against nlohmann's own parser: the same value, of the same kinds, or the same
// refusal, for texts at every edge of the grammar and for many texts made from JSON's pieces at random.
#include "apple/json_read.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantle::apple {
namespace {

using nlohmann::json;

// The value written with each number's kind, so 5 read as signed differs from 5 read as unsigned.
std::string typed(const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      std::string out = "{";
      for (const auto& [key, member] : value.items()) out += json(key).dump() + ":" + typed(member) + ",";
      return out + "}";
    }
    case json::value_t::array: {
      std::string out = "[";
      for (const auto& item : value) out += typed(item) + ",";
      return out + "]";
    }
    case json::value_t::number_unsigned: return "u" + value.dump();
    case json::value_t::number_integer: return "i" + value.dump();
    case json::value_t::number_float: return "f" + value.dump();
    default: return value.dump(-1, ' ', false, json::error_handler_t::strict);
  }
}

std::string as_nlohmann_reads(const std::string& text) {
  const json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? "refused" : typed(value);
}

std::string as_read(const std::string& text) {
  const auto value = read_json(text);
  return value ? typed(*value) : "refused";
}

class ReadJson : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadJson, AgreesWithNlohmann) { EXPECT_EQ(as_read(GetParam()), as_nlohmann_reads(GetParam())); }

std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Edges, ReadJson,
    ::testing::Values(
        // Values and blanks.
        "", " ", "{}", " {\"ok\" : true , \"data\" : [ ] }\r\n", "[1,2,[3,{}]]", "null", "true", "false", "nul", "tru",
        "truex", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[1 2]", "\f1", "1\f", "\xEF\xBB\xBF{}", "{}{}", "{}x",
        // Numbers: kinds and bounds.
        "0", "-0", "7", "-7", "01", "-01", "-", "1.", ".5", "1.5", "-1.5e3", "1E+2", "1e", "+1", "18446744073709551615",
        "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "9223372036854775808",
        "123456789012345678901234567890",
        // Strings: escapes, surrogates, control characters.
        "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u0000\\u00e9\\u20AC\\uFFFF\"", "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\x\"", "\"\\",
        "\"abc", "\"a\tb\"", "\"a\nb\"", std::string("\"a\0b\"", 5), "\"\x7F\"",
        // UTF-8: well formed at each boundary, and each way of being malformed.
        "\"\xC2\x80\xDF\xBF\"", "\"\xE0\xA0\x80\xEF\xBF\xBF\"", "\"\xED\x9F\xBF\"", "\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
        "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x9F\xBF\"", "\"\xED\xA0\x80\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"", "\"\x80\"", "\"\xC2\"", "\"\xE2\x82\"", "\"\xC2\x41\"", "\"\xFF\"",
        // Objects: names given twice, names that need escapes.
        "{\"a\":1,\"a\":2}", "{\"a\":{\"b\":1},\"a\":[true]}", "{\"\\u00e9\":1,\"\xC3\xA9\":2}", "{\"\":null}",
        // Nesting on both sides of how deep the reader walks itself.
        nested(100), nested(511), nested(512), nested(513), nested(2000), nested(2000).substr(1)));

// Texts built from JSON's pieces and a few wrong ones, at random (with a fixed seed): every one is
// read as nlohmann reads it.
TEST(ReadJsonRandom, AgreesWithNlohmannOnMadeUpTexts) {
  const std::vector<std::string> pieces = {
      "{", "}", "[", "]", ",", ":", " ", "\n", "\"", "\"k\"", "\"v\\n\"", "\\", "\\u", "d83d", "\\ude00", "0", "1", "-",
      "9", ".", "e", "18446744073709551616", "true", "null", "fals", "\xC3\xA9", "\xE2\x82", "\xED\xA0\x80", "a", "\t", "\x01"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  int agreed_on_values = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    const std::string expected = as_nlohmann_reads(text);
    ASSERT_EQ(as_read(text), expected) << "text: " << text;
    if (expected != "refused") ++agreed_on_values;
  }
  // The made-up texts must include values, not only refusals, for the comparison to mean anything.
  EXPECT_GT(agreed_on_values, 100);
}

TEST(ReadJsonLong, ReadsAStringOfTwentyMegabytesWhole) {
  const std::string text = "{\"ok\":true,\"data\":\"" + std::string(20'000'000, 'a') + "\\u00e9\"}";
  const auto value = read_json(text);
  ASSERT_TRUE(value);
  const auto& data = (*value)["data"].get_ref<const std::string&>();
  EXPECT_EQ(data.size(), 20'000'002u);
  EXPECT_EQ(data.substr(data.size() - 3), "a\xC3\xA9");
}

}  // namespace
}  // namespace vantle::apple

/*
 * Tests the Z85 codec first and then the invoke key built on it, which is 16 random bytes written
 * as 20 characters. Both codec directions and the key maker report failure through a result that
 * tests false, so the cases can tell a refusal from a valid but empty text. The key maker accepts
 * its random source as a callable, which lets a test feed it known bytes or a failure.
 */
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "framework/invoke_key.h"
#include "framework/z85.h"

namespace vantle::framework {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

TEST(Z85, EncodesTheReferenceVector) {
  // The example of the Z85 definition: 8 bytes to "HelloWorld".
  const auto in = bytes({0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B});
  EXPECT_EQ(z85_encode(in), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), in);
}

TEST(Z85, RoundTripsTheExtremes) {
  for (const auto& in : {bytes({0, 0, 0, 0}), bytes({0xFF, 0xFF, 0xFF, 0xFF}), bytes({})}) {
    const auto text = z85_encode(in);
    ASSERT_TRUE(text);
    // Four bytes become five characters, so 4 bytes give 5, and empty input gives empty text that
    // still counts as success.
    EXPECT_EQ(text->size(), in.size() / 4 * 5);
    EXPECT_EQ(z85_decode(*text), in);
  }
  EXPECT_EQ(z85_encode(bytes({0xFF, 0xFF, 0xFF, 0xFF})), "%nSc0");
}

TEST(Z85, RefusesWhatItCannotCarry) {
  EXPECT_FALSE(z85_encode(bytes({1, 2, 3})));      // not a multiple of 4
  EXPECT_FALSE(z85_decode("Hello World"));         // not a multiple of 5
  EXPECT_FALSE(z85_decode("Hell\""));              // '"' is outside the alphabet
  EXPECT_FALSE(z85_decode("%nSc1"));               // above 2^32 - 1
}

TEST(InvokeKey, IsTwentyZ85CharactersOfSixteenRandomBytes) {
  const std::array<std::uint8_t, 16> fixed{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto key = make_invoke_key([&](std::span<std::uint8_t> out) {
    EXPECT_EQ(out.size(), kInvokeKeyBytes);
    std::copy(fixed.begin(), fixed.end(), out.begin());
    return true;
  });
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), kInvokeKeyChars);
  EXPECT_EQ(z85_decode(*key), std::vector<std::uint8_t>(fixed.begin(), fixed.end()));
}

TEST(InvokeKey, DiffersBetweenLaunches) {
  std::set<std::string> keys;
  for (int i = 0; i < 32; ++i) {
    const auto key = make_invoke_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), kInvokeKeyChars);
    keys.insert(*key);
  }
  // A set drops repeats, so a size below 32 would mean two calls gave the same key.
  EXPECT_EQ(keys.size(), 32u);
}

TEST(InvokeKey, AFailingRandomSourceGivesNoKey) {
  EXPECT_FALSE(make_invoke_key([](std::span<std::uint8_t>) { return false; }));
  EXPECT_FALSE(make_invoke_key(RandomSource{}));
}

TEST(InvokeKey, MatchesOnlyTheExactKey) {
  const std::string key = "abcdefghij0123456789";
  EXPECT_TRUE(invoke_key_matches(key, key));
  EXPECT_FALSE(invoke_key_matches(key, "abcdefghij012345678"));
  // Same length as the key and different only in the last character, so the comparison has to
  // reach the end.
  EXPECT_FALSE(invoke_key_matches(key, "abcdefghij012345678X"));
  EXPECT_FALSE(invoke_key_matches(key, ""));
  EXPECT_FALSE(invoke_key_matches("", ""));  // no key made: nothing matches
}

}  // namespace
}  // namespace vantle::framework

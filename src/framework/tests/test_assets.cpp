/*
 * Checks asset lookup, both ways of decompressing and the MIME type choice against a small table
 * built in memory. The fixture compresses two texts with Brotli and points table entries at the
 * results, so tests can compare what comes out with the known original. Damaged copies and junk
 * bytes check that failure gives no value or a null pointer, and the mapping test checks that a
 * response's memory is unmapped once it is let go.
 */
#include <cerrno>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "framework/assets.h"

namespace vantle::framework {
namespace {

std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

class AssetLookup : public ::testing::Test {
 protected:
  // Members initialize in declaration order, and the table holds raw pointers into the compressed
  // vectors, so texts, vectors and table must stay in this order.
  const std::string page = "<!doctype html><div id=root></div>";
  const std::string script = std::string(5000, 'x') + "console.log(1)";
  std::vector<std::uint8_t> page_br = brotli(page);
  std::vector<std::uint8_t> script_br = brotli(script);
  std::vector<Asset> table{
      {"/assets/index-abc.js", script_br.data(), script_br.size(), script.size()},
      {"/index.html", page_br.data(), page_br.size(), page.size()},
  };
};

TEST_F(AssetLookup, FindsAPathAndServesItsBytes) {
  const Asset* asset = find_asset(table, "/assets/index-abc.js");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(decompress_asset(*asset), script);
}

TEST_F(AssetLookup, TheRootNamesThePage) {
  for (const char* path : {"/", "", "/index.html"}) {
    const Asset* asset = find_asset(table, path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(decompress_asset(*asset), page);
  }
}

TEST_F(AssetLookup, UnknownAndCraftedPathsNameNothing) {
  // Among these are close misses: a missing leading slash, a doubled one, a dot segment, a percent
  // escape and other letter case must fail, not be normalized to a known path.
  for (const char* path : {"/missing.js", "/assets", "/assets/", "index.html", "/assets/../index.html",
                           "//index.html", "/index%2ehtml", "/INDEX.HTML"})
    EXPECT_EQ(find_asset(table, path), nullptr) << path;
  EXPECT_EQ(find_asset({}, "/index.html"), nullptr);
}

TEST_F(AssetLookup, DamagedBytesDoNotDecompress) {
  Asset damaged = table[1];
  damaged.original_size += 1;  // the table promises a byte the data does not hold
  EXPECT_FALSE(decompress_asset(damaged));
  std::vector<std::uint8_t> junk{0xde, 0xad, 0xbe, 0xef};
  EXPECT_FALSE(decompress_asset(Asset{"/x", junk.data(), junk.size(), 10}));
}

// Whether the page holding `address` is mapped in this process.
bool mapped_here(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char resident = 0;
  // mincore needs a page-aligned start, so the low bits are cleared: with 4096-byte pages 0x12345
  // becomes 0x12000. ENOMEM is its answer for unmapped memory.
  void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  return mincore(start, page, &resident) == 0 || errno != ENOMEM;
}

TEST_F(AssetLookup, ResponseBytesMatchAndTheirPagesGoBackWhenLetGo) {
  for (const Asset& asset : table) {
    auto mapped = MappedAsset::decompress(asset);
    ASSERT_NE(mapped, nullptr) << asset.path;
    const std::string_view bytes = mapped->bytes();
    EXPECT_EQ(std::string(bytes), decompress_asset(asset).value()) << asset.path;
    EXPECT_TRUE(mapped_here(bytes.data())) << asset.path;
    mapped.reset();
    // After the reset the view dangles; only its address is used here, and its bytes must not be
    // read.
    EXPECT_FALSE(mapped_here(bytes.data())) << asset.path;
  }
}

TEST_F(AssetLookup, DamagedBytesGiveNoResponse) {
  Asset damaged = table[0];
  damaged.original_size += 1;  // more than the data holds
  EXPECT_EQ(MappedAsset::decompress(damaged), nullptr);
  // For the 5014-byte script the promised size goes from 5015 to 5013, so both directions of
  // mismatch are tried.
  damaged.original_size -= 2;  // less than the data holds
  EXPECT_EQ(MappedAsset::decompress(damaged), nullptr);
  std::vector<std::uint8_t> junk{0xde, 0xad, 0xbe, 0xef};
  EXPECT_EQ(MappedAsset::decompress(Asset{"/x", junk.data(), junk.size(), 10}), nullptr);
  // An entry of zero size is a valid empty response, unlike the failures above.
  auto empty = MappedAsset::decompress(Asset{"/empty", nullptr, 0, 0});
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->bytes().empty());
}

TEST(MimeType, FollowsTheExtension) {
  EXPECT_EQ(mime_type_for("/index.html"), "text/html");
  EXPECT_EQ(mime_type_for("/assets/a.js"), "text/javascript");
  EXPECT_EQ(mime_type_for("/assets/a.css"), "text/css");
  EXPECT_EQ(mime_type_for("/assets/geist.woff2"), "font/woff2");
  EXPECT_EQ(mime_type_for("/assets/noext"), "application/octet-stream");
  // A dot in a folder name does not count as an extension.
  EXPECT_EQ(mime_type_for("/a.b/noext"), "application/octet-stream");
}

}  // namespace
}  // namespace vantle::framework

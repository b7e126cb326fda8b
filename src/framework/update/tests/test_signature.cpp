// minisign signatures against the minisign program itself: a key pair made for the test, files signed
// both ways (prehashed and legacy), and every tampering refused by both sides alike.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/update/minisign.h"
#include "framework/update/signed_version.h"

namespace vantle::framework::update {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The temporary stream closes at the end of the statement, so the bytes are on file before
// minisign is started on it.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string b64(const std::string& bytes) {
  // The encoded length counts a terminating zero: 3 bytes give 4 characters and a length of 5, cut
  // back to 4 below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}
std::string unb64(const std::string& text) {
  // Decoded bytes are fewer than the characters they come from, so the text's size is room enough.
  // Newlines are skipped, and length then holds the real count.
  std::string out(text.size(), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\n", &length,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(length);
  return out;
}

// Answers the command's exit code, or -1 when the shell did not exit normally, so 0 means success
// alone. Output is dropped, and a missing program shows up as a nonzero code.
int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds one folder with two key pairs, "main" and "other", for a whole suite. Tampering inherits
// the static setup, and gtest runs it once per suite, so that suite clears the folder and makes
// its own keys.
class Signatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // sodium_init answers 1 when the library was already initialised, which is fine; only a
    // negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    dir_ = fs::temp_directory_path() / ("vantle-sig-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"main", "other"}) {
      // -W makes a key without a password, so that signing later does not stop at a prompt; -f
      // overwrites an existing pair.
      ASSERT_EQ(run("minisign -G -W -f -p '" + (dir_ / name).string() + ".pub' -s '" + (dir_ / name).string() + ".key'"), 0)
          << "the minisign program is needed for these tests";
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The public key in the form the app is configured with: base64 around the whole two-line file.
  static std::string key_text(const char* name) { return b64(read(dir_ / (std::string(name) + ".pub"))); }

  // Signs `file` with minisign; answers the signature file's base64 text.
  static std::string sign(const fs::path& file, const char* key = "main", bool legacy = false,
                          const std::string& comment = "timestamp:1 file:update.tar.gz") {
    const fs::path sig = file.string() + ".minisig";
    // A file may be signed more than once. Removing the earlier signature keeps a failed signing
    // from handing back the old one as if it were new.
    fs::remove(sig);
    EXPECT_EQ(run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (dir_ / key).string() + ".key' -m '" +
                  file.string() + "' -x '" + sig.string() + "' -t '" + comment + "'"),
              0);
    return b64(read(sig));
  }

  // What minisign itself says of a file, a signature (base64) and a public key (base64).
  static bool minisign_accepts(const fs::path& file, const std::string& sig_b64, const std::string& key_b64) {
    // minisign reads plain files, so the outer base64 is taken off first. The same two paths are
    // overwritten on each call.
    const fs::path sig = dir_ / "check.minisig", pub = dir_ / "check.pub";
    write(sig, unb64(sig_b64));
    write(pub, unb64(key_b64));
    return run("minisign -V -q -p '" + pub.string() + "' -m '" + file.string() + "' -x '" + sig.string() + "'") == 0;
  }

  static fs::path file_with(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    write(p, content);
    return p;
  }

  // Static because the suite-wide setup and the static helpers use it; inline lets it be defined
  // inside the class.
  static inline fs::path dir_;
};

TEST_F(Signatures, TheConfiguredKeyIsThe152CharacterTextOfItsFile) {
  // The file is 113 bytes: a 55 character comment, a 56 character key line and two newlines. 113
  // bytes make 38 groups of three, the last one padded, and 38 times 4 is 152.
  EXPECT_EQ(key_text("main").size(), 152u);
  EXPECT_TRUE(std::holds_alternative<PublicKey>(parse_public_key(key_text("main"))));
  // The key line alone is read too.
  const std::string file = read(dir_ / "main.pub");
  // The key line holds 2 bytes of algorithm, 8 of key id and 32 of key. These 42 bytes make
  // exactly 56 base64 characters, without padding.
  const std::string line = file.substr(file.find('\n') + 1, 56);
  EXPECT_TRUE(std::holds_alternative<PublicKey>(parse_public_key(line)));
  // Refused with a text: nothing at all, characters outside base64, a key file whose key line is
  // far too short, and valid base64 that holds no key.
  for (const std::string& bad : std::vector<std::string>{"", "not base64!", b64("untrusted comment: x\nRWQ\n"), b64("hello")})
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_public_key(bad))) << bad;
}

TEST_F(Signatures, AcceptsWhatMinisignSignsPrehashedAndLegacy) {
  std::string content(300000, '\0');
  // Because 7 is odd, the pattern runs through all 256 byte values, zeros and newlines included,
  // so reading the file as text or stopping at a zero would show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 256);
  const auto file = file_with("update.tar.gz", content);
  for (bool legacy : {false, true}) {
    const std::string sig = sign(file, "main", legacy);
    const auto parsed = parse_signature(sig);
    ASSERT_TRUE(std::holds_alternative<Signature>(parsed));
    // Proves that -l really gave the legacy form, so that both paths of the check are exercised.
    EXPECT_EQ(std::get<Signature>(parsed).prehashed, !legacy);
    EXPECT_EQ(std::get<Signature>(parsed).trusted_comment, "timestamp:1 file:update.tar.gz");
    EXPECT_EQ(verify_file(file, sig, key_text("main")), std::nullopt) << (legacy ? "legacy" : "prehashed");
    EXPECT_TRUE(minisign_accepts(file, sig, key_text("main")));
  }
}

// The trusted comment is checked on its own, before any download: as minisign signed it, and not
// once it is edited or comes with another key.
TEST_F(Signatures, TheTrustedCommentIsCheckedWithoutTheFile) {
  const auto file = file_with("comment.tar.gz", std::string(4000, 'c'));
  const auto key = std::get<PublicKey>(parse_public_key(key_text("main")));
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto signature = std::get<Signature>(parse_signature(sign(file, "main", legacy, "version:0.19.0 file:comment.tar.gz")));
    EXPECT_TRUE(trusted_comment_verifies(key, signature));
    EXPECT_EQ(signed_version(signature.trusted_comment), "0.19.0");
    // Only the comment changes in the copy; both signatures stay as minisign made them. The global
    // signature covers the comment, so it no longer matches.
    auto edited = signature;
    edited.trusted_comment = "version:0.19.1 file:comment.tar.gz";
    EXPECT_FALSE(trusted_comment_verifies(key, edited));
    // A sound signature in itself, with the same version in its comment, but made by the other
    // key.
    const auto theirs = std::get<Signature>(parse_signature(sign(file, "other", legacy, "version:0.19.0")));
    EXPECT_FALSE(trusted_comment_verifies(key, theirs));
  }
}

// One tampering: what changes, and both sides must refuse it.
struct Tamper {
  const char* name;
  bool legacy;
  int what;  // 0 byte of the file, 1 other key, 2 trusted comment, 3 signature byte, 4 bad base64, 5 cut file
};

class Tampering : public Signatures, public ::testing::WithParamInterface<Tamper> {};

TEST_P(Tampering, IsRefusedByUsAsByMinisign) {
  const auto& t = GetParam();
  std::string content(100000, 'v');
  const auto file = file_with(std::string("t-") + t.name, content);
  // Signs the untouched content. The changes to the file or to the signature come after this, so
  // each case differs from a valid pair in one respect.
  std::string sig = sign(file, t.what == 1 ? "other" : "main", t.legacy);
  if (t.what == 0) {
    // Flips the lowest bit, turning one 'v' into 'w'; the file keeps its length, unlike the cut
    // case below.
    content[54321] ^= 1;
    write(file, content);
  } else if (t.what == 5) {
    write(file, content.substr(0, content.size() - 1));
  } else if (t.what == 2 || t.what == 3) {
    std::string text = unb64(sig);
    if (t.what == 2) {
      // The replacement has the same 11 characters' length, so the layout of the signature file
      // stays intact and just the signed text differs.
      text.replace(text.find("timestamp:1"), 11, "timestamp:2");
    } else {
      // The second line's last base64 character before the newline stands for signature bits.
      const auto line_end = text.find('\n', text.find('\n') + 1);
      // The line holds 2 + 8 + 64 = 74 bytes, which make 100 characters ending in one "=". The
      // third from the end carries six full data bits, all of the signature, while the one after
      // it also has padding bits. The text therefore still decodes, to a different signature.
      text[line_end - 3] = text[line_end - 3] == 'A' ? 'B' : 'A';
    }
    sig = b64(text);
  } else if (t.what == 4) {
    sig = "%%" + sig.substr(2);
  }
  // Tampered and malformed signatures alike must give this one text, bad base64 included.
  EXPECT_EQ(verify_file(file, sig, key_text("main")), std::string(kSignatureMismatch));
  // The damaged base64 is the feed's outer wrapping, which minisign does not read, so there is
  // nothing to ask it in that case.
  if (t.what != 4) {
    EXPECT_FALSE(minisign_accepts(file, sig, key_text("main")));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Tampering,
                         ::testing::Values(Tamper{"ChangedByte", false, 0}, Tamper{"ChangedByteLegacy", true, 0},
                                           Tamper{"OtherKey", false, 1}, Tamper{"OtherKeyLegacy", true, 1},
                                           Tamper{"TrustedComment", false, 2}, Tamper{"SignatureByte", false, 3},
                                           Tamper{"SignatureByteLegacy", true, 3}, Tamper{"BadBase64", false, 4},
                                           Tamper{"CutFile", false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other way: a signature made here with libsodium alone, in minisign's format, passes minisign.
TEST_F(Signatures, MinisignAcceptsASignatureMadeToItsFormatHere) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  // Eight raw bytes placed in both the key line and the signature line, where they have to match.
  // Read as a little-endian number they are 0807060504030201, the form used in the key file's
  // comment.
  const std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08";
  const std::string key_line = b64("Ed" + key_id + std::string(reinterpret_cast<char*>(pk), sizeof pk));
  const std::string key_file = "untrusted comment: minisign public key 0807060504030201\n" + key_line + "\n";
  const auto file = file_with("ours.bin", std::string(5000, 'x'));
  const std::string content = read(file);
  unsigned char hash[64];
  // A 64 byte output without a key is BLAKE2b-512, the hash an "ED" signature is made over in
  // place of the file's bytes.
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(content.data()), content.size(), nullptr, 0);
  unsigned char sig[64], global[64];
  crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
  const std::string comment = "timestamp:5 file:ours.bin";
  // The global signature covers the 64 raw signature bytes followed by the comment's text, without
  // the "trusted comment: " label or the newline.
  const std::string signed_global = std::string(reinterpret_cast<char*>(sig), 64) + comment;
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signed_global.data()),
                       signed_global.size(), sk);
  // Four lines in a fixed order: untrusted comment, signature line, trusted comment, global
  // signature. The two signature lines are base64 of raw bytes, and the whole text is encoded once
  // more when handed to verify_file.
  const std::string sig_file = "untrusted comment: signature from a test key\n" +
                               b64("ED" + key_id + std::string(reinterpret_cast<char*>(sig), 64)) +
                               "\ntrusted comment: " + comment + "\n" +
                               b64(std::string(reinterpret_cast<char*>(global), 64)) + "\n";
  EXPECT_TRUE(minisign_accepts(file, b64(sig_file), b64(key_file)));
  EXPECT_EQ(verify_file(file, b64(sig_file), b64(key_file)), std::nullopt);
  // The same signature does not pass under the test suite's own key (another key id).
  EXPECT_EQ(verify_file(file, b64(sig_file), key_text("main")), std::string(kSignatureMismatch));
}

}  // namespace
}  // namespace vantle::framework::update

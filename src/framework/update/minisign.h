#pragma once
// minisign signatures checked with libsodium: the public key (the base64 text of its two-line file,
// 152 characters), the signature file (base64 of its four lines), and the check of a file against
// both: the key id, the signature over the file ("ED": over its BLAKE2b-512 hash; the legacy "Ed":
// over the file itself) and the global signature over the signature and its trusted comment.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantle::framework::update {

inline constexpr std::string_view kSignatureMismatch =
    "The update\u2019s signature does not match Vantle\u2019s key, so it was not installed.";

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key from its configured text: base64 of the public-key file (or the file's key line itself).
std::variant<PublicKey, std::string> parse_public_key(std::string_view text);
// The signature from its feed text: base64 of the signature file.
std::variant<Signature, std::string> parse_signature(std::string_view base64_file);

// Whether the signature is by this key and its trusted comment is the one signed with it (the global
// signature). Needs no file: checked before a download, so the comment can be trusted at once.
bool trusted_comment_verifies(const PublicKey& key, const Signature& signature);

// Checks a signature over bytes given piece by piece.
class Verifier {
 public:
  Verifier(PublicKey key, Signature signature);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  // True when every check passes.
  bool finish();

 private:
  PublicKey key_;
  Signature signature_;
  struct Hash;
  Hash* hash_ = nullptr;                 // the running BLAKE2b-512 for "ED"
  std::vector<std::uint8_t> whole_;     // the message itself for the legacy "Ed"
  bool finished_ = false;
};

// Reads `file` and checks it; nothing when it verifies, else the mismatch text (or why the file could
// not be read).
std::optional<std::string> verify_file(const std::filesystem::path& file, std::string_view signature_base64,
                                       std::string_view public_key_text);

}  // namespace vantle::framework::update

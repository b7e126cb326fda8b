/*
 * Checks a file against a minisign signature with libsodium. verify_file parses the key and the
 * signature, streams the file through a Verifier in pieces, and accepts it only if finish() does.
 * finish() needs three things: matching key ids, a valid signature over the file, and a valid
 * second signature over the trusted comment. A Verifier serves one file: update() calls come
 * first, then a single finish().
 */
#include "framework/update/minisign.h"

#include <cstring>
#include <fstream>

#include <sodium.h>

namespace vantle::framework::update {

// Defined here so that the class itself needs only a pointer and not libsodium's state type.
struct Verifier::Hash {
  crypto_generichash_state state;
};

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space is part of the prefix: it is cut off with it, and the signed text is what
// follows.
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // sodium_init answers 0 the first time and 1 when already done, so only a negative value is a
  // failure. The static runs it once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Room for each full group of four characters plus a spare group: 56 characters get 45 bytes, of
  // which 42 are used. The resize below trims the rest.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // Given an end pointer, the decoder stops at a foreign character without failing. Requiring the
  // end of the text refuses trailing junk, while line breaks are skipped.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(length);
  return out;
}

// Blank lines are kept, so line positions hold, and a final newline adds no extra line:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::variant<PublicKey, std::string> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return std::string("The signature library could not start.");
  std::string key_line(text);
  // The key may be the whole key file in base64 or just its key line. A bare key line also
  // decodes, but not to text with the comment prefix, so it is used as it stands.
  if (auto file = from_base64(text)) {
    const std::string decoded(file->begin(), file->end());
    if (decoded.starts_with(kUntrusted)) {
      const auto lines = lines_of(decoded);
      if (lines.size() < 2) return std::string("The update key is not a minisign public key.");
      key_line = lines[1];
    }
  }
  const auto raw = from_base64(key_line);
  // 42 bytes are a 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 key. The size is
  // tested before the copies below rely on it.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::string("The update key is not a minisign public key.");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::variant<Signature, std::string> parse_signature(std::string_view base64_file) {
  const std::string mismatch(kSignatureMismatch);
  const auto file = from_base64(base64_file);
  if (!file) return mismatch;
  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  // The order is fixed: untrusted comment, signature, trusted comment, global signature. Each
  // malformed case gives the same text as a failed check.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return mismatch;
  const auto sig = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // 74 bytes are the 2-byte tag, the 8-byte key id and the 64-byte signature; the global signature
  // is 64 bytes with no tag.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return mismatch;
  Signature s;
  if ((*sig)[0] != 'E') return mismatch;
  // "ED" signs a hash of the file, "Ed" the file's own bytes.
  if ((*sig)[1] == 'D') s.prehashed = true;
  else if ((*sig)[1] == 'd') s.prehashed = false;
  else return mismatch;
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  s.trusted_comment = lines[2].substr(kTrusted.size());
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

Verifier::Verifier(PublicKey key, Signature signature) : key_(key), signature_(std::move(signature)) {
  sodium_ready();
  // hash_ is created only for a prehashed signature, and update() and finish() choose their path
  // by it. The hash is BLAKE2b without a key, at its full 64 bytes.
  if (signature_.prehashed) {
    hash_ = new Hash;
    crypto_generichash_init(&hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

Verifier::~Verifier() { delete hash_; }

void Verifier::update(std::span<const std::uint8_t> bytes) {
  if (finished_) return;
  // Hashing keeps memory use constant. The other form needs all bytes at once for the check, so
  // the whole file gathers in whole_.
  if (hash_) crypto_generichash_update(&hash_->state, bytes.data(), bytes.size());
  else whole_.insert(whole_.end(), bytes.begin(), bytes.end());
}

bool Verifier::finish() {
  if (finished_) return false;
  // Set before any check, so a second call answers false even after a success.
  finished_ = true;
  // The id only tells which key was meant; the proof is the signature check that follows.
  if (key_.key_id != signature_.key_id) return false;
  bool ok;
  if (hash_) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&hash_->state, digest.data(), digest.size());
    ok = crypto_sign_verify_detached(signature_.signature.data(), digest.data(), digest.size(), key_.key.data()) == 0;
  } else {
    ok = crypto_sign_verify_detached(signature_.signature.data(), whole_.data(), whole_.size(), key_.key.data()) == 0;
  }
  return ok && trusted_comment_verifies(key_, signature_);
}

bool trusted_comment_verifies(const PublicKey& key, const Signature& signature) {
  if (!sodium_ready() || key.key_id != signature.key_id) return false;
  // The signed message is the 64 signature bytes followed by the comment, which ties the comment
  // to this very signature. It says nothing about the file; finish() checks that separately.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  return crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                     key.key.data()) == 0;
}

std::optional<std::string> verify_file(const std::filesystem::path& file, std::string_view signature_base64,
                                       std::string_view public_key_text) {
  auto key = parse_public_key(public_key_text);
  if (auto* error = std::get_if<std::string>(&key)) return *error;
  auto signature = parse_signature(signature_base64);
  if (auto* error = std::get_if<std::string>(&signature)) return *error;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string("The downloaded update could not be read.");
  Verifier verifier(std::get<PublicKey>(key), std::move(std::get<Signature>(signature)));
  std::vector<std::uint8_t> buffer(1 << 20);
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and ends the loop, yet its bytes still count: a 2.5 MiB
    // file arrives as 1, 1 and 0.5 MiB.
    const auto got = in.gcount();
    if (got > 0) verifier.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  // Tells a read error from the normal end of the file, so a disk fault is not reported as a wrong
  // signature.
  if (in.bad()) return std::string("The downloaded update could not be read.");
  if (!verifier.finish()) return std::string(kSignatureMismatch);
  return std::nullopt;
}

}  // namespace vantle::framework::update

/*
 * Makes and checks Ed25519 signatures and SHA-256 digests with libsodium, carrying keys and
 * signatures as base64 text and digests as hex. Base64 coming in passes through FromBase64, which
 * settles the exact byte count before libsodium reads the buffer through a bare pointer. The
 * functions that generate, sign, verify or hash call EnsureSodium first. The trusted key lives in
 * the machine hive of the settings store and is trimmed both when stored and when read.
 */
#include "updater/lib/signing/manifest_signature.h"

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/registry.h"
#include "updater/lib/manifest/system_folders.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

// The static's initialiser runs sodium_init once per process; threads that arrive together wait
// until it has finished.
void EnsureSodium() {
  static const int ready = sodium_init();
  (void)ready;
}

std::string ToBase64(const unsigned char* bytes, std::size_t length) {
  // The length libsodium reports includes the closing NUL, so the text is cut there afterwards: 32
  // bytes need 45 characters, of which 44 stay.
  std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

// The result is a view into the caller's text and must not outlive it. Text made of blanks alone
// gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Decodes base64 that must give exactly `expected` bytes.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text, std::size_t expected) {
  // Key files and signatures end in a line break, which the decoder would refuse because no
  // characters to ignore are passed to it.
  text = TrimBlanks(text);
  // With three spare bytes, slightly overlong input decodes and then fails the length comparison;
  // longer input fails in the decoder for want of room.
  std::vector<unsigned char> bytes(expected + 3);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != expected)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::string Hex(const unsigned char* bytes, std::size_t length) {
  // Two digits per byte and a NUL that pop_back removes: a 32-byte digest takes 65 characters and
  // leaves 64.
  std::string text(length * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, length);
  text.pop_back();
  return text;
}

}  // namespace

SigningKeys GenerateSigningKeys() {
  EnsureSodium();
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  SigningKeys keys{ToBase64(publicKey, sizeof publicKey), ToBase64(secretKey, sizeof secretKey)};
  // A plain memset of a local about to die may be optimised away; sodium_memzero is not. The
  // base64 copy in keys still holds the secret for the caller.
  sodium_memzero(secretKey, sizeof secretKey);
  return keys;
}

std::optional<std::string> SignBytes(std::string_view bytes, const std::string& secretKey) {
  EnsureSodium();
  // Not const, so that the decoded secret can be wiped once the signature is made.
  auto key = FromBase64(secretKey, crypto_sign_SECRETKEYBYTES);
  if (!key) return std::nullopt;
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       key->data());
  sodium_memzero(key->data(), key->size());
  return ToBase64(signature, sizeof signature);
}

bool VerifySignature(std::string_view bytes, std::string_view signatureText, const std::string& publicKey) {
  EnsureSodium();
  const auto key = FromBase64(publicKey, crypto_sign_PUBLICKEYBYTES);
  const auto signature = FromBase64(signatureText, crypto_sign_BYTES);
  // A key or signature that does not decode to its exact size gives the same answer as a wrong
  // signature.
  if (!key || !signature) return false;
  return crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), key->data()) == 0;
}

std::optional<std::string> TrustedPublicKey() {
  auto key = Registry::User().ReadString(Hive::LocalMachine, kUpdaterSettingsKey, kPublicKeyValue);
  if (!key || TrimBlanks(*key).empty()) return std::nullopt;
  return std::string(TrimBlanks(*key));
}

bool IsPublicKeyText(std::string_view text) {
  return FromBase64(TrimBlanks(text), crypto_sign_PUBLICKEYBYTES).has_value();
}

bool StoreTrustedPublicKey(const std::string& publicKey) {
  // Trimmed first, so that the line break of a key file does not end up in the setting.
  const std::string_view key = TrimBlanks(publicKey);
  if (!IsPublicKeyText(key)) return false;
  return Registry::User().WriteString(Hive::LocalMachine, kUpdaterSettingsKey, kPublicKeyValue, key);
}

std::string Sha256Hex(std::string_view bytes) {
  EnsureSodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(digest, sizeof digest);
}

std::optional<std::string> FileSha256Hex(const std::string& path) {
  EnsureSodium();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> block(1 << 16);
  std::size_t got = 0;
  // fread returns 0 at the end of the file and on an error alike. Without the ferror test below,
  // the digest of a partly read file would pass for that of the whole.
  while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0)
    crypto_hash_sha256_update(&state, block.data(), got);
  if (std::ferror(file.get())) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return Hex(digest, sizeof digest);
}

}  // namespace yfb

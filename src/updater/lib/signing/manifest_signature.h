// Trust in what the update server publishes.
//
// A manifest is adopted only when the detached Ed25519 signature published
// beside it (the manifest address + ".sig": the signature of the manifest file's
// bytes, base64 in one line) verifies against the trusted public key: the
// machine-wide setting Software\Tolu\YFBUpdate "PublicKey" (base64). Without
// that setting no update is ever installed. Each package carries the sha256 of
// its assembled file, checked before the package is unpacked or installed.
// Keys and signatures are libsodium's (crypto_sign, crypto_hash_sha256).
// All functions are thread-safe; failures come back as false or nullopt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yfb {

inline constexpr const char* kPublicKeyValue = "PublicKey";

struct SigningKeys {
  std::string publicKey;  // base64
  std::string secretKey;  // base64
};

SigningKeys GenerateSigningKeys();

// The base64 signature of bytes, or nullopt when the secret key is malformed.
std::optional<std::string> SignBytes(std::string_view bytes, const std::string& secretKey);

// True when signatureText (base64; surrounding blanks and line ends ignored)
// is a valid signature of bytes by publicKey (base64).
bool VerifySignature(std::string_view bytes, std::string_view signatureText, const std::string& publicKey);

// The trusted key setting; nullopt when it is not set (or empty).
std::optional<std::string> TrustedPublicKey();
// True when the text (blanks around it aside) is a base64 Ed25519 public key.
bool IsPublicKeyText(std::string_view text);
// Stores the trusted key; false when it is not a public key (IsPublicKeyText)
// or the settings store cannot be written.
bool StoreTrustedPublicKey(const std::string& publicKey);

// Lower-case hex sha256 of bytes, and of a file's content (nullopt: unreadable).
std::string Sha256Hex(std::string_view bytes);
std::optional<std::string> FileSha256Hex(const std::string& path);

}  // namespace yfb

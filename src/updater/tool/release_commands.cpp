/*
 * Carries out the commands that work on files: making and trusting keys, encoding, decoding and
 * signing manifests, splitting and hashing. Each checks its word count first and answers a wrong
 * one with the usage line and status 2; later failures print one line and give 1. Inputs are read
 * whole into memory, except by Hash, which leaves the reading to FileSha256Hex.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "updater/lib/codec/text_codec.h"
#include "updater/lib/signing/manifest_signature.h"
#include "updater/tool/tool_commands.h"

namespace yfb::tool {
namespace {

int Usage(const char* text) {
  std::fprintf(stderr, "usage: yfbtool %s\n", text);
  return 2;
}

int Failure(const std::string& text) {
  std::fprintf(stderr, "yfbtool: %s\n", text.c_str());
  return 1;
}

bool Read(const std::string& path, std::string& contents) { return lanternix::platform::ReadWholeFile(path, contents); }

bool Write(const std::string& path, const std::string& contents) {
  return lanternix::platform::ReplaceFileContents(path, contents);
}

}  // namespace

int Keygen(const Arguments& args) {
  if (args.size() != 2) return Usage("keygen PUB SEC");
  const SigningKeys keys = GenerateSigningKeys();
  // The secret key is written only after the public one succeeded. The line break added to each is
  // trimmed again when the key is decoded.
  if (!Write(args[0], keys.publicKey + "\n") || !Write(args[1], keys.secretKey + "\n"))
    return Failure("cannot write the key files");
  // The secret key is for its owner's eyes only.
  if (::chmod(args[1].c_str(), S_IRUSR | S_IWUSR) != 0) return Failure("cannot protect " + args[1]);
  return 0;
}

int Trust(const Arguments& args) {
  if (args.size() != 1) return Usage("trust PUB");
  std::string key;
  if (!Read(args[0], key)) return Failure("cannot read " + args[0]);
  // StoreTrustedPublicKey returns false for a bad key and for an unwritable store alike; testing
  // the key here first lets each have its own message.
  if (!IsPublicKeyText(key)) return Failure("not a public key: " + args[0]);
  if (!StoreTrustedPublicKey(key)) {
    return Failure("cannot write the settings store " + lanternix::platform::Registry::User().databaseFile().string());
  }
  return 0;
}

int Encode(const Arguments& args) {
  if (args.size() != 2) return Usage("encode IN OUT");
  std::string text;
  if (!Read(args[0], text)) return Failure("cannot read " + args[0]);
  const char* error = nullptr;
  const std::string encoded = EncodeToString(text, &error);
  // Failure is told by error, not by the returned text. It is tested before writing, so a failed
  // encoding leaves OUT untouched.
  if (error) return Failure(error);
  if (!Write(args[1], encoded)) return Failure("cannot write " + args[1]);
  return 0;
}

int Decode(const Arguments& args) {
  if (args.size() != 2) return Usage("decode IN OUT");
  std::string encoded;
  if (!Read(args[0], encoded)) return Failure("cannot read " + args[0]);
  const char* error = nullptr;
  const std::string text = DecodeToString(encoded, &error);
  // As in Encode, OUT is written only once the whole input has decoded.
  if (error) return Failure(error);
  if (!Write(args[1], text)) return Failure("cannot write " + args[1]);
  return 0;
}

int Sign(const Arguments& args) {
  if (args.size() != 2) return Usage("sign MANIFEST SEC");
  std::string manifest, secretKey;
  if (!Read(args[0], manifest)) return Failure("cannot read " + args[0]);
  if (!Read(args[1], secretKey)) return Failure("cannot read " + args[1]);
  // The signature covers the file's exact bytes, so even a changed line end afterwards makes it
  // invalid.
  const auto signature = SignBytes(manifest, secretKey);
  if (!signature) return Failure("not a secret key: " + args[1]);
  if (!Write(args[0] + ".sig", *signature + "\n")) return Failure("cannot write the signature");
  return 0;
}

int Split(const Arguments& args) {
  if (args.size() != 2) return Usage("split FILE PIECESIZE");
  char* end = nullptr;
  const unsigned long long pieceSize = std::strtoull(args[1].c_str(), &end, 10);
  // strtoull leaves end at the first character it did not take, so "10k" is refused. An empty word
  // gives 0 and is refused too; a size of 0 would keep the loop below from advancing.
  if (!end || *end || pieceSize == 0) return Usage("split FILE PIECESIZE (PIECESIZE > 0)");
  std::string contents;
  if (!Read(args[0], contents)) return Failure("cannot read " + args[0]);
  std::size_t piece = 0;
  // Ten bytes with a piece size of 4 give FILE0 and FILE1 of 4 bytes and FILE2 of 2, and 3 is
  // printed. The test for piece 0 makes an empty file give one empty piece.
  for (std::size_t at = 0; at < contents.size() || piece == 0; at += pieceSize, ++piece) {
    const std::string name = args[0] + std::to_string(piece);
    if (!Write(name, contents.substr(at, pieceSize))) return Failure("cannot write " + name);
  }
  std::printf("%zu\n", piece);
  return 0;
}

int Hash(const Arguments& args) {
  if (args.size() != 1) return Usage("hash FILE");
  const auto hash = FileSha256Hex(args[0]);
  if (!hash) return Failure("cannot read " + args[0]);
  std::printf("%s\n", hash->c_str());
  return 0;
}

}  // namespace yfb::tool

// Per-user data protection (the stored proxy password).
//
// libsodium crypto_secretbox with a random key created on first use in
// $XDG_CONFIG_HOME/Tolu/protect.key (mode 0600). The protected form is
// nonce followed by the sealed box. A value sealed with another user's key, or a
// damaged one, is "not decryptable": Unprotect gives std::nullopt.
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternix::platform {

class DataProtector {
 public:
  explicit DataProtector(std::filesystem::path keyFile);

  // The protector of the current user at the standard key file.
  static DataProtector& User();

  // Empty result only when no key could be created or read.
  std::vector<std::uint8_t> Protect(std::string_view plain) const;
  std::optional<std::string> Unprotect(const std::vector<std::uint8_t>& sealed) const;

 private:
  std::filesystem::path keyFile_;
};

}  // namespace lanternix::platform

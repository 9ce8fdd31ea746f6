#pragma once

#include <array>
#include <string>

namespace testsupport {

// A key pair made with libsodium that writes public keys and signature files
// in the minisign tool's formats, so tests need not have the tool.
class MinisignSigner {
  public:
    enum class Form { Hashed, Legacy };  // "ED" (BLAKE2b-512 of the data signed) or "Ed"

    MinisignSigner();  // a fresh key pair with a random key id

    // The base64 line of the ".pub" file, and the whole file.
    std::string PublicKeyLine() const;
    std::string PublicKeyFile() const;

    // The text of a ".minisig" file for data.
    std::string Sign(
        const std::string& data, Form form = Form::Hashed,
        const std::string& trustedComment = "timestamp:1765843200\tfile:pkg.zip") const;

    // Takes over another signer's key id while keeping its own key: a forgery
    // that claims to come from the other key.
    void ClaimKeyIdOf(const MinisignSigner& other) { keyId_ = other.keyId_; }

  private:
    std::array<unsigned char, 8> keyId_{};
    std::array<unsigned char, 32> publicKey_{};
    std::array<unsigned char, 64> secretKey_{};
};

// Base64 of bytes, in the standard alphabet with padding.
std::string Base64(const std::string& bytes);

}  // namespace testsupport

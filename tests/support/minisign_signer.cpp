/*
 * Holds an Ed25519 key pair and a random 8-byte key id made with libsodium, and renders them as
 * minisign text. Each public-key or signature line is base64 of a two-letter algorithm tag, then
 * the key id, then the key or signature bytes. Sign makes two detached signatures: one over the
 * data (or over its BLAKE2b-512 hash in Hashed form), and a global one over that signature
 * followed by the trusted comment.
 */
#include "support/minisign_signer.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {
namespace {

std::string Bytes(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

std::string Base64(const std::string& bytes) {
    const std::size_t size =
        sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string text(size, '\0');
    sodium_bin2base64(text.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_encoded_len counts the terminating NUL. For example, 3 bytes give 4 characters
    // plus the NUL, so 5 are allocated and the string is cut back to 4.
    text.resize(size - 1);  // the terminating NUL
    return text;
}

MinisignSigner::MinisignSigner() {
    // sodium_init returns 1 when it has already run, so making several signers is fine; only a
    // negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    randombytes_buf(keyId_.data(), keyId_.size());
}

std::string MinisignSigner::PublicKeyLine() const {
    // The decoded line is 2 + 8 + 32 = 42 bytes, which encodes to 56 base64 characters.
    return Base64("Ed" + Bytes(keyId_.data(), keyId_.size()) +
                  Bytes(publicKey_.data(), publicKey_.size()));
}

std::string MinisignSigner::PublicKeyFile() const {
    // The tool names the key by its id, read as a little-endian number in hex.
    char id[17];
    // The loop writes keyId_[7] first. Each snprintf puts two hex digits and a NUL into 3 bytes,
    // and the final NUL at id[16] ends the string. An id whose first byte is 01 and whose other
    // bytes are zero gives "0000000000000001".
    for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", keyId_[7 - i]);
    return std::string("untrusted comment: minisign public key ") + id + "\n" + PublicKeyLine() +
           "\n";
}

std::string MinisignSigner::Sign(const std::string& data, Form form,
                                 const std::string& trustedComment) const {
    std::string message = data;
    if (form == Form::Hashed) {
        // crypto_generichash_BYTES_MAX is 64 bytes, so this is unkeyed BLAKE2b-512 (no key is
        // passed: nullptr, 0).
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), nullptr, 0);
        message = Bytes(hash, sizeof hash);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey_.data());
    const std::string signatureBytes = Bytes(signature, sizeof signature);

    // The global signature covers the raw 64 signature bytes followed by the comment text without
    // its "trusted comment: " prefix. This binds the comment to that one signature.
    const std::string signedComment = signatureBytes + trustedComment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(signedComment.data()),
                         signedComment.size(), secretKey_.data());

    // The signature line decodes to 2 + 8 + 64 = 74 bytes.
    const std::string algorithm = form == Form::Hashed ? "ED" : "Ed";
    return "untrusted comment: signature from minisign secret key\n" +
           Base64(algorithm + Bytes(keyId_.data(), keyId_.size()) + signatureBytes) + "\n" +
           "trusted comment: " + trustedComment + "\n" + Base64(Bytes(global, sizeof global)) +
           "\n";
}

}  // namespace testsupport

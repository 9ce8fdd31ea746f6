#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// A public key as the minisign tool writes it: an 8-byte key id and an
// Ed25519 key.
struct MinisignPublicKey {
    std::array<unsigned char, 8> KeyId{};
    std::array<unsigned char, 32> Key{};
};

// Reads a key in the form of a ".pub" file: its base64 line alone, or the
// whole file with the "untrusted comment:" line first. Blanks and line breaks
// around the text do not matter. Anything else gives nullopt.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(const std::string& text);

enum class MinisignResult {
    Valid,
    Malformed,        // not a signature file of the tool's format
    OtherKey,         // made with a key of another id
    FileMismatch,     // the signature does not match the file's bytes
    CommentMismatch,  // the trusted comment is not the one that was signed
};

// A signature file larger than this is not one the tool writes.
constexpr std::size_t kMinisignMaxSignatureSize = 64 * 1024;

// Checks the file at path against the text of its ".minisig" file, in both
// of the tool's forms: "Ed" (the file's bytes signed) and "ED" (its BLAKE2b-512
// hash signed). The signature over the trusted comment must hold too. The file
// is read in pieces or mapped, never copied whole into memory. Throws
// FileError with the "Cannot open file" text when the file cannot be read.
MinisignResult VerifyMinisignFile(const MinisignPublicKey& key, const std::string& signatureText,
                                  const std::string& path);

}  // namespace platform

// Writes the seeds of the minisign fuzz target into corpus/minisign: the
// fuzzing publisher's key, and genuine signatures of its two packages in both
// of the tool's forms ("Ed" over the bytes, "ED" over their BLAKE2b-512 hash).
// Build and run from the repository root:
//   c++ -std=c++20 -Ifuzz fuzz/seeds/make_minisign_seeds.cpp -lsodium -o /tmp/seeds && /tmp/seeds

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <string>

#include "minisign_keys.h"

namespace {

// Builds a whole signature file: the file signature over the package and a global signature that
// binds the trusted comment to it.
std::string SignatureText(const fuzzsupport::FuzzKeyPair& pair, const std::string& content,
                          const std::string& comment, bool hashed) {
    // Layout: two-byte tag, eight-byte key id, then the 64-byte signature; "Ed" signs the bytes,
    // "ED" their hash.
    unsigned char blob[2 + 8 + crypto_sign_BYTES] = {
        'E', static_cast<unsigned char>(hashed ? 'D' : 'd')};
    std::memcpy(blob + 2, fuzzsupport::kFuzzKeyId.data(), 8);
    unsigned char* signature = blob + 10;
    if (hashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        // crypto_generichash is BLAKE2b; with BYTES_MAX and no key it gives the unkeyed 64-byte
        // hash.
        crypto_generichash(hash, sizeof hash,
                           reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                           nullptr, 0);
        crypto_sign_detached(signature, nullptr, hash, sizeof hash, pair.Secret);
    } else {
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                             pair.Secret);
    }
    // The global signature covers the file signature followed by the comment, so neither can be
    // swapped without the secret key.
    std::string signedComment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    signedComment += comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(signedComment.data()),
                         signedComment.size(), pair.Secret);
    // Four lines: untrusted comment, base64 of the blob, trusted comment, base64 of the global
    // signature.
    return "untrusted comment: signature from the fuzzing publisher\n" +
           fuzzsupport::Base64(blob, sizeof blob) + "\ntrusted comment: " + comment + "\n" +
           fuzzsupport::Base64(global, sizeof global) + "\n";
}

}  // namespace

int main() {
    // The pair comes from a fixed seed, so the fuzz target makes the same pair and these
    // signatures verify there.
    const fuzzsupport::FuzzKeyPair pair = fuzzsupport::MakeFuzzKeyPair();
    // Same layout as the key the fuzz target writes back: "Ed", key id, public key.
    unsigned char keyBlob[2 + 8 + crypto_sign_PUBLICKEYBYTES] = {'E', 'd'};
    std::memcpy(keyBlob + 2, fuzzsupport::kFuzzKeyId.data(), 8);
    std::memcpy(keyBlob + 10, pair.Public, crypto_sign_PUBLICKEYBYTES);
    const std::string key = fuzzsupport::Base64(keyBlob, sizeof keyBlob);
    // A relative path: run from the repository root, with the folder already there, or the streams
    // open nothing and no seed is written.
    const std::string folder = "fuzz/corpus/minisign/";
    // Round 0 signs the first content with "Ed" and round 1 signs the second with "ED".
    for (int i = 0; i < 2; ++i) {
        const bool hashed = i == 1;
        const std::string& content = fuzzsupport::kSignedContents[static_cast<std::size_t>(i)];
        const std::string& comment = fuzzsupport::kSignedComments[static_cast<std::size_t>(i)];
        const std::string signature = SignatureText(pair, content, comment, hashed);
        const std::string name = hashed ? "hashed" : "legacy";
        std::ofstream(folder + name + "_valid", std::ios::binary)
            << "untrusted comment: minisign public key\n"
            << key << "\n|||" << signature << "|||" << content;
        // One byte added to the content must make the check fail.
        std::ofstream(folder + name + "_other_content", std::ios::binary)
            << key << "|||" << signature << "|||" << content << "x";
        // The key line ends in CR LF here, which the parser is given to read.
        std::ofstream(folder + name + "_crlf", std::ios::binary)
            << key << "\r\n|||" << signature << "|||" << content;
    }
    // Seven bars split as "", "" and "|": two markers, then the single bar left over.
    std::ofstream(folder + "empty_parts", std::ios::binary) << "|||||||";
    // With no marker, SplitInput leaves the signature and the content empty.
    std::ofstream(folder + "key_only", std::ios::binary) << key;
    return 0;
}

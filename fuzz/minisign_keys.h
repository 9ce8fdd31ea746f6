#pragma once

// The fuzzing publisher: a fixed Ed25519 key pair and the only texts it ever
// signed, shared by the minisign fuzz target and the program that makes its
// seeds. Anything else that verifies under this key would be a forgery.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace fuzzsupport {

inline constexpr std::array<unsigned char, 8> kFuzzKeyId = {'T', 'A', 'R', 'V', 'O', 'L', 'I', 'N'};

// The signed package contents and trusted comments.
inline const std::array<std::string, 2> kSignedContents = {"package one\r\n",
                                                           "package two, hashed\r\n"};
inline const std::array<std::string, 2> kSignedComments = {"timestamp:1700000000\tfile:one.zip",
                                                           "timestamp:1700000001\tfile:two.zip"};

struct FuzzKeyPair {
    unsigned char Public[crypto_sign_PUBLICKEYBYTES];
    unsigned char Secret[crypto_sign_SECRETKEYBYTES];
};

// Standard base64, as the tool writes keys and signatures.
inline std::string Base64(const unsigned char* data, std::size_t size) {
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

inline FuzzKeyPair MakeFuzzKeyPair() {
    FuzzKeyPair pair{};
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (unsigned char& byte : seed) byte = 0x42;
    if (sodium_init() < 0 || crypto_sign_seed_keypair(pair.Public, pair.Secret, seed) != 0) {
        __builtin_trap();
    }
    return pair;
}

}  // namespace fuzzsupport

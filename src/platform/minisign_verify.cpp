/*
 * Checks files against signatures in the minisign tool's text format, using libsodium.
 * ParseMinisignPublicKey decodes a key id and an Ed25519 key from a ".pub" text.
 * VerifyMinisignFile checks a ".minisig" text's layout and key id, then the signature over the
 * file's bytes (mapped) or over its BLAKE2b-512 hash (read in chunks), and last the signature over
 * the trusted comment. Both entry points initialise libsodium first, and a file that cannot be
 * opened or read throws FileError through OpenFile.
 */
#include "platform/minisign_verify.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

// The tool's formats: a key is "Ed" + key id + Ed25519 key; a signature line
// is the algorithm ("Ed" over the bytes, "ED" over their BLAKE2b-512 hash) +
// key id + signature; the fourth line signs signature + trusted comment.
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
// A key decodes to 2 + 8 + 32 = 42 bytes, and a signature blob to 2 + 8 + 64 = 74.
constexpr std::size_t kKeyBlobSize = kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBlobSize = kAlgorithmSize + kKeyIdSize + crypto_sign_BYTES;
constexpr const char* kUntrustedPrefix = "untrusted comment:";
constexpr const char* kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kReadChunk = 64 * 1024;

void InitialiseSodium() {
    // sodium_init runs once, on the first call; if it failed, every later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("sodium_init failed");
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    // Keeps the span from the first to the last non-blank character: "  ab \n" gives "ab".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Lines ended by LF, each without a CR before it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // A final LF adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps an empty
        // middle line.
        start = end + 1;
    }
    return lines;
}

// Exactly size bytes from standard base64 with nothing around it.
bool DecodeBase64(const std::string& text, unsigned char* out, std::size_t size) {
    std::size_t decoded = 0;
    const char* end = nullptr;
    // No characters are ignored, so a blank inside or around the text, a result shorter or longer
    // than size, or bytes left after the decoded part all fail.
    return sodium_base642bin(out, size, text.data(), text.size(), nullptr, &decoded, &end,
                             sodium_base64_VARIANT_ORIGINAL) == 0 &&
           decoded == size && end == text.data() + text.size();
}

class OpenFile {
  public:
    explicit OpenFile(const std::string& path) : path_(path) {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) Fail();
    }
    ~OpenFile() { close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Reads errno as it stands, so it must come right after the call that failed.
    [[noreturn]] void Fail() const { throw FileError(CannotOpenFileMessage(path_, errno)); }
    int Fd() const { return fd_; }

  private:
    std::string path_;
    int fd_ = -1;
};

// The legacy form signs the file's bytes themselves: they are mapped, so a
// large package does not have to fit in memory.
bool FileSignatureHolds(const unsigned char* signature, const MinisignPublicKey& key,
                        const std::string& path) {
    OpenFile file(path);
    struct stat status {};
    if (fstat(file.Fd(), &status) != 0) file.Fail();
    const auto size = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of zero, so an empty file is verified as the empty message, with a
    // one-byte placeholder as the pointer.
    if (size == 0) {
        static const unsigned char kNothing = 0;
        return crypto_sign_verify_detached(signature, &kNothing, 0, key.Key.data()) == 0;
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Fd(), 0);
    if (mapped == MAP_FAILED) file.Fail();
    bool holds = crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(mapped),
                                             size, key.Key.data()) == 0;
    munmap(mapped, size);
    return holds;
}

bool HashSignatureHolds(const unsigned char* signature, const MinisignPublicKey& key,
                        const std::string& path) {
    OpenFile file(path);
    crypto_generichash_state state;
    // Unkeyed BLAKE2b with 64-byte output, the hash that the "ED" form signs.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> buffer(kReadChunk);
    while (true) {
        ssize_t got = read(file.Fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) file.Fail();
        if (got == 0) break;
        crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(got));
    }
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);
    return crypto_sign_verify_detached(signature, hash, sizeof hash, key.Key.data()) == 0;
}

}  // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(const std::string& text) {
    InitialiseSodium();
    std::vector<std::string> lines = Lines(Trimmed(text));
    std::string encoded;
    // One line is the bare base64. Two lines need the untrusted comment first, and anything else,
    // three lines included, is rejected.
    if (lines.size() == 1) {
        encoded = lines[0];
    } else if (lines.size() == 2 && StartsWith(lines[0], kUntrustedPrefix)) {
        encoded = Trimmed(lines[1]);
    } else {
        return std::nullopt;
    }
    unsigned char blob[kKeyBlobSize];
    if (!DecodeBase64(encoded, blob, sizeof blob) || blob[0] != 'E' || blob[1] != 'd') {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.KeyId.data(), blob + kAlgorithmSize, kKeyIdSize);
    std::memcpy(key.Key.data(), blob + kAlgorithmSize + kKeyIdSize, key.Key.size());
    return key;
}

MinisignResult VerifyMinisignFile(const MinisignPublicKey& key, const std::string& signatureText,
                                  const std::string& path) {
    InitialiseSodium();
    // The size is checked before splitting, so an oversized text is never split into lines.
    if (signatureText.size() > kMinisignMaxSignatureSize) return MinisignResult::Malformed;
    std::vector<std::string> lines = Lines(signatureText);
    unsigned char blob[kSignatureBlobSize];
    unsigned char global[crypto_sign_BYTES];
    // Lines after the fourth are ignored, and both base64 lines must decode to exactly their
    // sizes.
    if (lines.size() < 4 || !StartsWith(lines[0], kUntrustedPrefix) ||
        !StartsWith(lines[2], kTrustedPrefix) || !DecodeBase64(lines[1], blob, sizeof blob) ||
        !DecodeBase64(lines[3], global, sizeof global)) {
        return MinisignResult::Malformed;
    }
    // Only "Ed" or "ED" pass the next check; with "ED" the signature covers the hash, not the
    // bytes.
    const bool hashed = blob[0] == 'E' && blob[1] == 'D';
    if (blob[0] != 'E' || (blob[1] != 'd' && !hashed)) return MinisignResult::Malformed;
    // A well-formed signature made by another key is reported as OtherKey before the file is
    // opened.
    if (std::memcmp(blob + kAlgorithmSize, key.KeyId.data(), kKeyIdSize) != 0) {
        return MinisignResult::OtherKey;
    }
    const unsigned char* signature = blob + kAlgorithmSize + kKeyIdSize;
    bool fileHolds = hashed ? HashSignatureHolds(signature, key, path)
                            : FileSignatureHolds(signature, key, path);
    // The file is checked first, so a read failure throws before the comment is looked at, and a
    // bad file is never reported as a comment mismatch.
    if (!fileHolds) return MinisignResult::FileMismatch;

    // The trusted comment is signed together with the file's signature.
    std::string signedComment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    // The message is the 64 raw signature bytes followed by the comment without its 17-character
    // prefix, with trailing blanks kept.
    signedComment += lines[2].substr(std::strlen(kTrustedPrefix));
    if (crypto_sign_verify_detached(global,
                                    reinterpret_cast<const unsigned char*>(signedComment.data()),
                                    signedComment.size(), key.Key.data()) != 0) {
        return MinisignResult::CommentMismatch;
    }
    return MinisignResult::Valid;
}

}  // namespace platform

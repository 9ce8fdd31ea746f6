// The signature check of update packages. Input: a public key text, "|||",
// a signature file's text, "|||", the package's bytes. Properties: a key that
// is read back in its own written form is the same key; a signature file
// checked under the fuzzing publisher's key is found valid only for a package
// and a trusted comment that publisher signed (see minisign_keys.h), so no
// change of the signature file or the package gets through; and nothing the
// parser is given crashes it.

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "minisign_keys.h"
#include "platform/minisign_verify.h"

namespace {

std::string KeyText(const platform::MinisignPublicKey& key) {
    unsigned char blob[2 + 8 + 32] = {'E', 'd'};
    std::memcpy(blob + 2, key.KeyId.data(), key.KeyId.size());
    std::memcpy(blob + 10, key.Key.data(), key.Key.size());
    return fuzzsupport::Base64(blob, sizeof blob);
}

bool SameKey(const platform::MinisignPublicKey& a, const platform::MinisignPublicKey& b) {
    return a.KeyId == b.KeyId && a.Key == b.Key;
}

// The trusted comment of a signature text: its third line, as the checker reads it.
std::string TrustedComment(const std::string& text) {
    std::size_t start = 0;
    for (int line = 0; line < 2 && start != std::string::npos; ++line) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string prefix = "trusted comment: ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::SplitInput(fuzzsupport::AsString(data, size), 3);
    const std::string& keyText = parts[0];
    const std::string& signatureText = parts[1];
    const std::string& content = parts[2];

    if (auto key = platform::ParseMinisignPublicKey(keyText)) {
        const std::string written = KeyText(*key);
        auto again = platform::ParseMinisignPublicKey(written);
        FUZZ_CHECK(again && SameKey(*again, *key));
        auto withComment = platform::ParseMinisignPublicKey(
            "untrusted comment: minisign public key\n" + written + "\n");
        FUZZ_CHECK(withComment && SameKey(*withComment, *key));
    }

    static const fuzzsupport::FuzzKeyPair pair = fuzzsupport::MakeFuzzKeyPair();
    platform::MinisignPublicKey publisher;
    std::copy(fuzzsupport::kFuzzKeyId.begin(), fuzzsupport::kFuzzKeyId.end(),
              publisher.KeyId.begin());
    std::copy(std::begin(pair.Public), std::end(pair.Public), publisher.Key.begin());

    // The package lives in memory and is checked through its path.
    int memory = memfd_create("package.zip", MFD_CLOEXEC);
    FUZZ_CHECK(memory >= 0);
    FUZZ_CHECK(content.empty() || write(memory, content.data(), content.size()) ==
                                      static_cast<ssize_t>(content.size()));
    const std::string path = "/proc/self/fd/" + std::to_string(memory);
    const platform::MinisignResult result =
        platform::VerifyMinisignFile(publisher, signatureText, path);
    close(memory);

    if (result == platform::MinisignResult::Valid) {
        const auto& contents = fuzzsupport::kSignedContents;
        const auto& comments = fuzzsupport::kSignedComments;
        FUZZ_CHECK(std::find(contents.begin(), contents.end(), content) != contents.end());
        FUZZ_CHECK(std::find(comments.begin(), comments.end(), TrustedComment(signatureText)) !=
                   comments.end());
    }
    return 0;
}

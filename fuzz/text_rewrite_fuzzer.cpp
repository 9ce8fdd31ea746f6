// The path rewrite of the configuration files, on one line of text. Input:
// the middle of the installation folder, "|||", the text. The folder is made
// absolute with a trailing "/", as the program's own folder always is.
// Properties: text without a default folder comes back unchanged; when the
// folder holds no default folder itself, none is left afterwards; a second
// rewrite changes nothing; and every default folder counts as found whatever
// the case of its letters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firstinstall/text_rewrite.h"
#include "fuzz_support.h"

namespace {

const std::vector<std::string> kPatterns = {"c:\\tarvolin_demo\\", "c:\\tarvolin\\"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string text) {
    for (char& c : text) c = Upper(c);
    return text;
}

bool HoldsPattern(const std::string& text) {
    const std::string upper = UpperAscii(text);
    for (const auto& pattern : kPatterns) {
        if (upper.find(UpperAscii(pattern)) != std::string::npos) return true;
    }
    return false;
}

std::string Rewrite(const std::string& text, const std::string& appDir) {
    return firstinstall::ReplaceAllIgnoringCase(text, kPatterns, appDir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::SplitInput(fuzzsupport::AsString(data, size), 2);
    const std::string appDir = "/" + parts[0] + "/";
    const std::string& text = parts[1];

    const std::string once = Rewrite(text, appDir);
    if (!HoldsPattern(text)) FUZZ_CHECK(once == text);
    if (!HoldsPattern(appDir)) FUZZ_CHECK(!HoldsPattern(once));
    FUZZ_CHECK(Rewrite(once, appDir) == once);

    // Letter case does not decide what is replaced: the upper-cased text is
    // rewritten at the same places (shown with a replacement of one byte that
    // no pattern holds).
    const std::string marker = "\x01";
    FUZZ_CHECK(UpperAscii(Rewrite(text, marker)) == UpperAscii(Rewrite(UpperAscii(text), marker)));
    return 0;
}

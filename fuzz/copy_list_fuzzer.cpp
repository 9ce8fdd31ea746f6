// The rules that map a package entry to its target folder, and the version
// number of a package. Input: an entry name, "|||", a copy list, "|||", a
// version text. Properties: the extension is a "."-led end of the name with
// no "\" or ":" in it; the copy-list key is its lower-case form in brackets;
// a value found after a key lies in the text behind that key, trimmed, on one
// line; a version text either converts to the number the C library reads in
// it or fails with the conversion message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/text_lines.h"
#include "reinstall/package_rules.h"
#include "shell/desktop.h"

namespace {

void CheckValue(const std::string& key, const std::string& text) {
    const std::string value = reinstall::ValueAfterKey(key, text);
    if (value.empty()) return;
    const std::size_t keyAt = text.find(key);
    FUZZ_CHECK(keyAt != std::string::npos);
    const std::size_t valueAt = text.find(value, keyAt + key.size() + 2);
    FUZZ_CHECK(valueAt != std::string::npos);
    // Nothing but blanks and control characters between the skipped pair and
    // the value, and a CR LF not far behind it.
    for (std::size_t i = keyAt + key.size() + 2; i < valueAt; ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(text[i]) <= 32);
    }
    FUZZ_CHECK(value.find("\r\n") == std::string::npos);
    FUZZ_CHECK(text.find("\r\n", valueAt + value.size()) != std::string::npos);
    FUZZ_CHECK(static_cast<unsigned char>(value.front()) > 32);
    FUZZ_CHECK(static_cast<unsigned char>(value.back()) > 32);
}

void CheckVersion(const std::string& text, const std::string& separator) {
    double value = 0;
    try {
        value = reinstall::ToFloat(text, separator);
    } catch (const shell::OperationError& failure) {
        // (A zero byte in the text ends the message there, as in any C text.)
        const std::string expected = "'" + text + "' is not a valid floating point value";
        FUZZ_CHECK(std::string(failure.what()) == expected.c_str());
        return;
    }
    // What was accepted reads the same with the C library once the separator
    // is a point: all of it, and to the same number.
    std::string plain = text;
    std::size_t at = plain.find(separator);
    if (at != std::string::npos)
        plain = plain.substr(0, at) + "." + plain.substr(at + separator.size());
    std::size_t first = plain.find_first_not_of(' ');
    std::size_t last = plain.find_last_not_of(' ');
    FUZZ_CHECK(first != std::string::npos);
    plain = plain.substr(first, last - first + 1);
    FUZZ_CHECK(plain.find('\0') == std::string::npos);
    char* end = nullptr;
    double expected = std::strtod(plain.c_str(), &end);
    FUZZ_CHECK(end == plain.c_str() + plain.size());
    FUZZ_CHECK(value == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = fuzzsupport::SplitInput(fuzzsupport::AsString(data, size), 3);
    const std::string& name = parts[0];
    const std::string& rawList = parts[1];
    const std::string& version = parts[2];

    const std::string ext = reinstall::EntryExtension(name);
    const std::size_t lastDot = name.rfind('.');
    if (ext.empty()) {
        FUZZ_CHECK(lastDot == std::string::npos ||
                   name.find_first_of("\\:", lastDot) != std::string::npos);
    } else {
        FUZZ_CHECK(ext[0] == '.');
        FUZZ_CHECK(ext.find('.', 1) == std::string::npos);
        FUZZ_CHECK(ext.find_first_of("\\:") == std::string::npos);
        FUZZ_CHECK(name.size() - lastDot == ext.size());
        FUZZ_CHECK(name.compare(lastDot, ext.size(), ext) == 0);
    }

    const std::string key = reinstall::CopyListKey(name);
    FUZZ_CHECK(key.size() == ext.size() + 2 && key.front() == '[' && key.back() == ']');
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = ext[i];
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        FUZZ_CHECK(key[i + 1] == lower);
    }

    // The copy list as the reinstall holds it: every break made CR LF.
    const std::string copyList = platform::NormalizeLineBreaks(rawList);
    CheckValue(key, copyList);
    const std::string value = reinstall::ValueAfterKey(key, copyList);
    FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
    // Any text as key, any text as list: the same rules, no reading past the end.
    CheckValue(name, rawList);
    CheckValue(version, rawList);

    CheckVersion(version, ".");
    CheckVersion(version, ",");
    CheckVersion(reinstall::ReplaceFirstDot(platform::TrimControl(version), ","), ",");
    return 0;
}

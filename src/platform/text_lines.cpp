/*
 * Splits, joins and normalises the line breaks of 8-bit text, and trims control bytes. Reading
 * goes from ReadFileBytes through SplitLines or NormalizeLineBreaks. JoinLines writes lines back
 * with CR LF, so split and then join gives every line a CR LF ending.
 */
#include "platform/text_lines.h"

#include <algorithm>

#include "platform/files.h"

namespace platform {

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    // One line per LF, and one for a last line without a break: enough room
    // for the usual files without growing the list line by line.
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    std::size_t start = 0;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(bytes, start, i - start);
            // A CR directly followed by LF is one break: "a\r\nb\rc\n" gives "a", "b", "c", and
            // "\n\n" gives two empty lines.
            i += (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A tail without a break still counts; a break at the very end leaves start == n and adds
    // nothing.
    if (start < n) lines.emplace_back(bytes, start, n - start);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::string NormalizeLineBreaks(const std::string& bytes) {
    std::string out;
    // Leaves room for one added CR per 16 bytes; longer output simply grows.
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string TrimControl(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> ReadLines(const std::string& path) { return SplitLines(ReadFileBytes(path)); }

std::string ReadTextCrLf(const std::string& path) { return NormalizeLineBreaks(ReadFileBytes(path)); }

}  // namespace platform

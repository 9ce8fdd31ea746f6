#include "firstinstall/text_rewrite.h"

#include <exception>

#include "platform/atomic_write.h"
#include "platform/files.h"
#include "platform/text_lines.h"

namespace firstinstall {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesAt(const std::string& text, std::size_t at, const std::string& pattern) {
    if (pattern.empty() || text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (UpperAscii(text[at + i]) != UpperAscii(pattern[i])) return false;
    }
    return true;
}

// The box text for a file the line model cannot hold.
std::string NotPlainTextMessage(const std::string& path) {
    return "Soubor \"" + platform::AbsolutePath(path) +
           "\" není prostý textový soubor (obsahuje nulový bajt), proto nebyl změněn.";
}

void ShowIoError(shell::Desktop& ui, const std::string& text) {
    ui.MessageBox(text, shell::kIoErrorCaption, shell::MB_OK | shell::MB_ICONERROR);
}

}  // namespace

std::string ReplaceAllIgnoringCase(const std::string& text,
                                   const std::vector<std::string>& patterns,
                                   const std::string& replacement) {
    // A replacement that holds a pattern itself (an installation below one of
    // the default folders) would be rewritten again by every later run; the
    // replacement found as it stands is therefore passed over whole.
    bool guardReplacement = false;
    for (const auto& pattern : patterns) {
        for (std::size_t at = 0; at < replacement.size(); ++at) {
            guardReplacement = guardReplacement || MatchesAt(replacement, at, pattern);
        }
    }
    // Bytes that can begin a match; runs of other bytes are copied whole.
    bool canStart[256] = {};
    for (const auto& pattern : patterns) {
        if (pattern.empty()) continue;
        auto first = static_cast<unsigned char>(UpperAscii(pattern[0]));
        canStart[first] = true;
        if (first >= 'A' && first <= 'Z') canStart[first - 'A' + 'a'] = true;
    }
    if (guardReplacement && !replacement.empty()) {
        canStart[static_cast<unsigned char>(replacement[0])] = true;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t run = at;
        while (run < text.size() && !canStart[static_cast<unsigned char>(text[run])]) ++run;
        out.append(text, at, run - at);
        at = run;
        if (at == text.size()) break;
        if (guardReplacement && text.compare(at, replacement.size(), replacement) == 0) {
            out += replacement;
            at += replacement.size();
            continue;
        }
        const std::string* found = nullptr;
        for (const auto& pattern : patterns) {
            if (MatchesAt(text, at, pattern)) {
                found = &pattern;
                break;
            }
        }
        if (found != nullptr) {
            out += replacement;
            at += found->size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

int RewriteFileLines(shell::Desktop& ui, const std::string& path,
                     const std::vector<std::string>& patterns, const std::string& replacement) {
    if (!platform::FileExists(path)) return 0;
    try {
        const std::string bytes = platform::ReadFileBytes(path);
        // The line model has no place for a NUL byte; a file holding one
        // (UTF-16 text is full of them) is not a file this rewrite understands.
        if (bytes.find('\0') != std::string::npos)
            throw platform::FileError(NotPlainTextMessage(path));
        std::vector<std::string> lines = platform::SplitLines(bytes);
        for (auto& line : lines) line = ReplaceAllIgnoringCase(line, patterns, replacement);
        platform::WriteFileAtomically(path, platform::JoinLines(lines));
        return 0;
    } catch (const std::exception& error) {
        ShowIoError(ui, error.what());
    } catch (...) {
        ShowIoError(ui, "");
    }
    return 1;
}

}  // namespace firstinstall

#pragma once

#include <string>
#include <vector>

namespace platform {

// The line model of the installation's 8-bit text files. Reading: CR LF, a
// lone CR and a lone LF each end a line; a break at the very end adds no
// line; zero bytes give zero lines. Writing: CR LF after every line, the last
// one too. Every other byte passes through unchanged.
std::vector<std::string> SplitLines(const std::string& bytes);
std::string JoinLines(const std::vector<std::string>& lines);

// Every line break (CR LF, lone CR, lone LF) made CR LF; nothing added at the end.
std::string NormalizeLineBreaks(const std::string& bytes);

// Characters of code 32 or less removed from both ends.
std::string TrimControl(const std::string& text);

// Reads a file as lines; throws FileError ("Cannot open file ...").
std::vector<std::string> ReadLines(const std::string& path);

// The whole file with its line breaks made CR LF; throws FileError.
std::string ReadTextCrLf(const std::string& path);

}  // namespace platform

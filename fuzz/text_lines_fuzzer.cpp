// The line model of the installation's text files: whatever the bytes, no
// line holds a CR or an LF, writing the lines and reading them back gives the
// same lines (in memory and through a real file), and the written form is the
// input with every break made CR LF and one closing the last line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/text_lines.h"

namespace {

// One file reused for every input, in memory where the system has a tmpfs;
// removed when the process ends.
struct ScratchFile {
    std::string Path;
    ScratchFile() {
        std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Path = folder + "/tarvolin-fuzz-lines-" + std::to_string(getpid());
    }
    ~ScratchFile() { unlink(Path.c_str()); }
};

const std::string& ScratchPath() {
    static ScratchFile file;
    return file.Path;
}

bool EndsWithBreak(const std::string& bytes) {
    return !bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzzsupport::AsString(data, size);

    const std::vector<std::string> lines = platform::SplitLines(bytes);
    for (const auto& line : lines) {
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    FUZZ_CHECK(bytes.empty() == lines.empty());

    const std::string written = platform::JoinLines(lines);
    FUZZ_CHECK(platform::SplitLines(written) == lines);
    // Writing what was read again changes nothing.
    FUZZ_CHECK(platform::JoinLines(platform::SplitLines(written)) == written);

    // The written form is the normalised input, closed by a break.
    std::string normalized = platform::NormalizeLineBreaks(bytes);
    if (!bytes.empty() && !EndsWithBreak(bytes)) normalized += "\r\n";
    FUZZ_CHECK(written == normalized);

    // Every byte that is not a break survives, in order.
    std::string kept;
    for (char c : bytes) {
        if (c != '\r' && c != '\n') kept += c;
    }
    std::string joined;
    for (const auto& line : lines) joined += line;
    FUZZ_CHECK(joined == kept);

    // Through a real file: what is written is read back as the same lines.
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(written.data(), static_cast<std::streamsize>(written.size()));
    }
    FUZZ_CHECK(platform::ReadLines(ScratchPath()) == lines);
    FUZZ_CHECK(platform::ReadTextCrLf(ScratchPath()) == written);

    const std::string trimmed = platform::TrimControl(bytes);
    FUZZ_CHECK(bytes.find(trimmed) != std::string::npos);
    if (!trimmed.empty()) {
        FUZZ_CHECK(static_cast<unsigned char>(trimmed.front()) > 32);
        FUZZ_CHECK(static_cast<unsigned char>(trimmed.back()) > 32);
    }
    return 0;
}

#pragma once

// Shared by the fuzz targets and by the replay test that runs the saved
// inputs through the same targets without libFuzzer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A property that must hold for every input. A failure aborts, which
// libFuzzer reports as a crash (saving the input) and the replay test as a
// failed test.
#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                       \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace fuzzsupport {

inline std::string AsString(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Cuts an input into `count` parts at the marker "|||" (the last part takes
// the rest, markers included), so that seeds stay readable text. Missing
// parts are empty.
inline std::vector<std::string> SplitInput(const std::string& input, std::size_t count) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < count) {
        std::size_t marker = input.find("|||", start);
        if (marker == std::string::npos) break;
        parts.push_back(input.substr(start, marker - start));
        start = marker + 3;
    }
    parts.push_back(start <= input.size() ? input.substr(start) : std::string());
    parts.resize(count);
    return parts;
}

}  // namespace fuzzsupport

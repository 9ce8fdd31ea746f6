// The reduction of a stored archive entry name to the relative path it is
// installed under. Properties: the result is never absolute, holds no ".."
// step and no drive prefix, is what is left of the end of the stored name,
// and reducing it again changes nothing; as a path below a folder it stays
// inside that folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "reinstall/package_rules.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasParentStep(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader hands names over cut at a zero byte, as C texts.
    std::string stored = fuzzsupport::AsString(data, size);
    stored.resize(std::min(stored.size(), stored.find('\0')));
    const std::string reduced = reinstall::ReduceEntryName(stored);

    FUZZ_CHECK(reduced.empty() || !IsSeparator(reduced[0]));
    FUZZ_CHECK(!(reduced.size() >= 2 && reduced[1] == ':'));
    FUZZ_CHECK(!HasParentStep(reduced));
    FUZZ_CHECK(stored.size() >= reduced.size() &&
               stored.compare(stored.size() - reduced.size(), reduced.size(), reduced) == 0);
    FUZZ_CHECK(reinstall::ReduceEntryName(reduced) == reduced);

    // Placed below a folder, the path cannot leave it.
    const std::string path = reinstall::EntryPath(reduced);
    FUZZ_CHECK(path.find('\\') == std::string::npos);
    const std::string placed =
        (std::filesystem::path("/base/folder") / path).lexically_normal().string();
    FUZZ_CHECK(placed == "/base/folder" || placed.rfind("/base/folder/", 0) == 0);
    return 0;
}

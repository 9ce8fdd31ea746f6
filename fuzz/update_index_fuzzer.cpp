// The update index and the name of the package it offers. Input: one byte of
// delimiter, one byte of position (signed), then the index text, "|||", the
// search text. Properties: the pick is the entry a plain split of the index
// names (the last one holding the search text, or the one at the position,
// or the whole text when it holds no delimiter); the update decision follows
// from the two picks; a package name that is accepted is one plain file
// name: created below a folder it makes exactly one new entry of that folder,
// and in a request path it stays one segment; the User-Agent made from the
// search text as installed version is one header line.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/http_client.h"
#include "updates/update_download.h"
#include "updates/update_index.h"

namespace fs = std::filesystem;

namespace {

// The entries of a delimited text: what stands before each delimiter.
std::vector<std::string> Entries(const std::string& text, char delimiter) {
    std::vector<std::string> entries;
    std::string current;
    for (char c : text) {
        if (c == delimiter) {
            entries.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return entries;
}

std::string ExpectedPick(const std::string& text, char delimiter, int position,
                         const std::string& search) {
    const std::vector<std::string> entries = Entries(text, delimiter);
    if (entries.empty()) return text;
    if (search.empty()) {
        return position >= 0 && static_cast<std::size_t>(position) < entries.size()
                   ? entries[static_cast<std::size_t>(position)]
                   : "";
    }
    std::string found;
    for (const auto& entry : entries) {
        if ((entry + delimiter).find(search) != std::string::npos) found = entry;
    }
    return found;
}

// One folder for every input, removed when the process ends.
struct ScratchFolder {
    std::string Path;
    ScratchFolder() {
        std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        Path = base + "/tarvolin-fuzz-name-XXXXXX";
        FUZZ_CHECK(mkdtemp(Path.data()) != nullptr);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
};

const std::string& ScratchPath() {
    static ScratchFolder folder;
    return folder.Path;
}

std::string PercentDecode(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

void CheckPackageName(const std::string& name) {
    if (!updates::IsPlainFileName(name)) return;
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    for (unsigned char c : name) FUZZ_CHECK(c >= 32 && c != '/' && c != '\\' && c != ':');

    // On disk: "install/" + name is one new file right in "install", and so is
    // the partial file the download writes first.
    for (const std::string& fileName : {name, name + ".part"}) {
        const std::string& folder = ScratchPath();
        int fd =
            open((folder + "/" + fileName).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            FUZZ_CHECK(errno == ENAMETOOLONG);
            continue;
        }
        close(fd);
        std::vector<std::string> present;
        for (const auto& item : fs::directory_iterator(folder)) {
            present.push_back(item.path().filename().string());
            FUZZ_CHECK(item.is_regular_file());
        }
        FUZZ_CHECK(present.size() == 1 && present[0] == fileName);
        FUZZ_CHECK(unlink((folder + "/" + fileName).c_str()) == 0);
    }

    // In the request: one path segment, no dot segment, nothing that ends the path.
    const std::string segment = platform::PercentEncodePathSegment(name);
    FUZZ_CHECK(segment.find_first_of("/?#\\ ") == std::string::npos);
    FUZZ_CHECK(segment != "." && segment != "..");
    for (unsigned char c : segment) FUZZ_CHECK(c > 32 && c < 127);
    FUZZ_CHECK(PercentDecode(segment) == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char delimiter = static_cast<char>(data[0]);
    const int position = static_cast<std::int8_t>(data[1]);
    auto parts = fuzzsupport::SplitInput(fuzzsupport::AsString(data + 2, size - 2), 2);
    const std::string& text = parts[0];
    const std::string& search = parts[1];

    const std::string picked = updates::PickIndexEntry(text, delimiter, position, search);
    FUZZ_CHECK(picked == ExpectedPick(text, delimiter, position, search));
    if (text.find(delimiter) != std::string::npos) {
        FUZZ_CHECK(picked.find(delimiter) == std::string::npos);
    }

    // The decision of the download, with the search text as installed version.
    const updates::UpdateOffer offer = updates::DecideUpdate(text, search);
    FUZZ_CHECK(offer.Available == !updates::PickIndexEntry(text, '#', 0, search).empty());
    if (offer.Available) {
        FUZZ_CHECK(offer.PackageName == updates::PickIndexEntry(text, '#', 0, ""));
        CheckPackageName(offer.PackageName);
    }
    CheckPackageName(search);
    CheckPackageName(picked);

    // Whatever the installed version holds, the User-Agent stays one header line.
    const std::string agent = updates::UpdateUserAgent(search);
    FUZZ_CHECK(agent.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(agent.rfind("Tarvolin ", 0) == 0);
    return 0;
}

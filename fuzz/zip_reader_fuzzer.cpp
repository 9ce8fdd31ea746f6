// The ZIP reader, fed archives from memory, extracting every entry the way
// the reinstall does (reduced entry name as a path below the current folder)
// into a fresh folder. Properties: nothing is written outside that folder, a
// symbolic link standing there is replaced and never written through, no
// link is created, no temporary file is left behind, every folder reported
// as created lies inside, an entry reported as extracted exists, and no file
// descriptor stays open. AddressSanitizer, UndefinedBehaviorSanitizer and
// the leak checker watch the rest.

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/zip_reader.h"
#include "reinstall/package_rules.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOutsideText = "outside the installation\n";

// <sandbox>/root is where entries go; <sandbox>/outside.txt must never change.
struct Sandbox {
    std::string Folder;
    std::string Root;
    std::string Outside;

    Sandbox() {
        const char* base = "/dev/shm";
        if (!fs::is_directory(base)) base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = std::string(base) + "/tarvolin-fuzz-zip-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        Folder = pattern;
        Root = Folder + "/root";
        Outside = Folder + "/outside.txt";
        std::ofstream(Outside, std::ios::binary) << kOutsideText;
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
};

Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

int OpenDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

// A path in one spelling: no "." or doubled separators, no "/" at the end.
std::string Normal(const std::string& path) {
    fs::path normal = fs::path(path).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    return normal.string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Folders may have been left without permissions by nothing we know of;
// make sure the tree can be walked and removed.
void RemoveTree(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (!error) return;
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(path, error);
    FUZZ_CHECK(!error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sandbox& sandbox = TheSandbox();
    const int descriptorsBefore = OpenDescriptors();

    // The archive lives in memory; the reader opens it by a path like any file.
    int memory = memfd_create("package.zip", MFD_CLOEXEC);
    FUZZ_CHECK(memory >= 0);
    FUZZ_CHECK(size == 0 || write(memory, data, size) == static_cast<ssize_t>(size));
    const std::string archive = "/proc/self/fd/" + std::to_string(memory);

    // An installation with a link in it that points outside.
    FUZZ_CHECK(mkdir(sandbox.Root.c_str(), 0700) == 0);
    const std::string link = sandbox.Root + "/link.txt";
    FUZZ_CHECK(symlink("../outside.txt", link.c_str()) == 0);
    const std::string previousDir = fs::current_path().string();
    FUZZ_CHECK(chdir(sandbox.Root.c_str()) == 0);

    // What the reader reports as extracted; an entry may well be named like
    // the reader's temporary files, and then it is no leftover.
    std::set<std::string> extracted;
    {
        platform::ZipReader reader;
        reader.Open(archive);
        const int count = reader.Count();
        FUZZ_CHECK(count >= 0);
        for (int i = 0; i < count; ++i) {
            const std::string name = reinstall::ReduceEntryName(reader.StoredName(i));
            const std::string target = reinstall::EntryPath(name);
            std::vector<std::string> created;
            auto result = reader.Extract(i, target, &created);
            for (const auto& folder : created) {
                FUZZ_CHECK(folder.rfind(sandbox.Root + "/", 0) == 0);
            }
            if (result == platform::ZipReader::kExtracted) {
                struct stat st {};
                FUZZ_CHECK(lstat((sandbox.Root + "/" + target).c_str(), &st) == 0);
                FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
                extracted.insert(Normal(sandbox.Root + "/" + target));
            }
        }
        // Past the end and before the start: refused, nothing written.
        FUZZ_CHECK(reader.Extract(count, "past-end") != platform::ZipReader::kExtracted);
        FUZZ_CHECK(reader.Extract(-1, "before-start") != platform::ZipReader::kExtracted);
        reader.Close();
        FUZZ_CHECK(reader.Count() == 0);
    }

    FUZZ_CHECK(chdir(previousDir.c_str()) == 0);
    close(memory);
    FUZZ_CHECK(OpenDescriptors() == descriptorsBefore);

    // Outside the installation nothing changed.
    std::set<std::string> besideRoot;
    for (const auto& item : fs::directory_iterator(sandbox.Folder)) {
        besideRoot.insert(item.path().filename().string());
    }
    FUZZ_CHECK((besideRoot == std::set<std::string>{"root", "outside.txt"}));
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(sandbox.Outside)));
    FUZZ_CHECK(ReadAll(sandbox.Outside) == kOutsideText);

    // Inside: no link but the one put there, and no temporary file left over.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(sandbox.Root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) FUZZ_CHECK(it->path() == link);
        if (it->path().filename().string().rfind(".tarvolin-", 0) == 0) {
            FUZZ_CHECK(extracted.count(Normal(it->path().string())) == 1);
        }
        if (fs::is_directory(status)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    RemoveTree(sandbox.Root);
    return 0;
}

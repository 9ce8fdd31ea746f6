// Our side of the extraction cases that bench/run times beside "unzip -o -q".
// Each command does one whole job in its own process, so that bench/run can
// time it and read its peak memory exactly as it does for the peer:
//
//   package_bench reinstall APPDIR PACKAGE
//       The reinstall of APPDIR/install/PACKAGE ("Reinstalovat", answered
//       Yes), the same procedure the button runs, with a window whose pause
//       costs nothing: the fixed 100 ms per entry is all that is left out
//       (and the signature check, which needs a publisher's key).
//       The package gets its name back afterwards, so the next round finds it.
//   package_bench extract APPDIR PACKAGE
//       Only what the reinstall does per entry (name reduction, copy-list
//       folder, extraction), without the version check, the undo journal and
//       the ".old" rename; shows what those cost.
//   package_bench make-text FILE MIB [SEED]
//       Writes MIB MiB of log-like text that compresses about as well as
//       real configuration and data files, for the package of large files.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_desktop.h"
#include "platform/files.h"
#include "platform/text_lines.h"
#include "platform/zip_reader.h"
#include "reinstall/package_rules.h"
#include "reinstall/reinstall_procedure.h"
#include "shell/wizard.h"

namespace {

int Reinstall(const std::string& appDir, const std::string& package) {
    shell::WizardState state;
    state.AppDir = bench::WithSlash(platform::AbsolutePath(appDir));
    state.StartDir = state.AppDir.substr(0, state.AppDir.size() - 1);
    state.LocaleDecimalSeparator = ".";
    bench::BenchDesktop ui;
    ui.Selected = package;
    bench::NoLauncher launcher;
    shell::Wizard wizard{state, ui, launcher};
    // No publisher's key: the package's signature is not checked, only
    // installed, so the figures are those of the extraction.
    reinstall::Reinstall(wizard, "");

    const std::string installed = state.AppDir + "install/" + package;
    if (ui.Status != "Rozbalení a nakopírování souborů úspěšně dokončeno." ||
        !platform::RenameFile(installed + ".old", installed)) {
        std::fprintf(stderr, "reinstall failed: %s\n", ui.Status.c_str());
        for (const auto& box : ui.Boxes) std::fprintf(stderr, "box: %s\n", box.c_str());
        return 1;
    }
    return 0;
}

int Extract(const std::string& appDir, const std::string& package) {
    if (!platform::SetCurrentDir(appDir)) return 2;
    platform::ZipReader archive;
    if (!archive.Open("install/" + package)) {
        std::fprintf(stderr, "cannot open install/%s\n", package.c_str());
        return 1;
    }
    std::string copyList;
    for (int i = 0; i < archive.Count(); ++i) {
        if (reinstall::ReduceEntryName(archive.StoredName(i)) != reinstall::kCopyListEntryName) {
            continue;
        }
        archive.Extract(i, "install/tarvolin_copy.txt");
        copyList = platform::ReadTextCrLf("install/tarvolin_copy.txt");
        platform::DeleteFile("install/tarvolin_copy.txt");
    }
    for (int i = 0; i < archive.Count(); ++i) {
        const std::string name = reinstall::ReduceEntryName(archive.StoredName(i));
        if (name == reinstall::kCopyListEntryName || name == reinstall::kVersionEntryName) continue;
        std::string folder = reinstall::ValueAfterKey(reinstall::CopyListKey(name), copyList);
        if (!folder.empty()) {
            if (!platform::DirectoryExists(folder)) platform::CreateDirectory(folder);
            folder += "/";
        }
        if (archive.Extract(i, folder + reinstall::EntryPath(name)) !=
            platform::ZipReader::kExtracted) {
            std::fprintf(stderr, "cannot extract %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

// Lines of a made-up log: words from a small vocabulary and numbers from a
// fixed pseudo-random sequence, so every run makes the same bytes.
int MakeText(const std::string& file, long mib, unsigned seed) {
    static const char* const kWords[] = {
        "zakaznik",   "faktura",   "sklad", "polozka", "cena",     "mnozstvi", "datum", "stav",
        "objednavka", "dodavatel", "ucet",  "castka",  "poznamka", "adresa",   "mesto", "platba"};
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    const std::uint64_t total = static_cast<std::uint64_t>(mib) << 20;
    std::uint64_t written = 0;
    std::string block;
    while (written < total) {
        block.clear();
        while (block.size() < (1 << 20)) {
            char line[160];
            int n = std::snprintf(line, sizeof line, "%08u;%s;%s=%u;%s=%u.%02u;%s\r\n",
                                  next() % 100000000, kWords[next() % 16], kWords[next() % 16],
                                  next() % 10000, kWords[next() % 16], next() % 100000,
                                  next() % 100, kWords[next() % 16]);
            block.append(line, static_cast<std::size_t>(n));
        }
        std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - written));
        if (write(fd, block.data(), size) != static_cast<ssize_t>(size)) {
            close(fd);
            return 1;
        }
        written += size;
    }
    return close(fd) == 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: package_bench reinstall APPDIR PACKAGE | extract APPDIR PACKAGE |\n"
                 "       make-text FILE MIB [SEED]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "reinstall" && argc == 4) return Reinstall(argv[2], argv[3]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    if (command == "make-text" && (argc == 4 || argc == 5)) {
        return MakeText(argv[2], std::atol(argv[3]),
                        argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
    }
    return Usage();
}

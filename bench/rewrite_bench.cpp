// Our side of the path-rewrite case that bench/run times beside "sed -i":
//
//   rewrite_bench FILE APPDIR
//       The path rewrite of one configuration file (ReplacePathsInFile), in a
//       program that holds only what the rewrite needs.

#include <cstdio>
#include <string>

#include "bench_desktop.h"
#include "firstinstall/path_rewrite.h"
#include "shell/wizard.h"

namespace {

int Rewrite(const std::string& file, const std::string& appDir) {
    shell::WizardState state;
    state.AppDir = bench::WithSlash(appDir);
    bench::BenchDesktop ui;
    bench::NoLauncher launcher;
    shell::Wizard wizard{state, ui, launcher};
    int result = firstinstall::ReplacePathsInFile(wizard, file);
    for (const auto& box : ui.Boxes) std::fprintf(stderr, "box: %s\n", box.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rewrite_bench FILE APPDIR\n");
        return 2;
    }
    return Rewrite(argv[1], argv[2]);
}

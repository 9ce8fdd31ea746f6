#pragma once

// The window and program starter the benchmark programs run the operations
// against: no box waits for a user, no pause takes time, nothing is started.

#include <string>
#include <vector>

#include "platform/launcher.h"
#include "shell/desktop.h"

namespace bench {

// A window that answers Yes, offers the package as selected, keeps only the
// last status text and lets a pause cost nothing.
class BenchDesktop : public shell::Desktop {
  public:
    std::string Selected;
    std::string Status;
    long StatusTexts = 0;  // how many were set (progress notifications among them)
    std::vector<std::string> Boxes;

    void SetStatusText(const std::string& text) override {
        Status = text;
        ++StatusTexts;
    }
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override {
        Boxes.push_back(text);
        return (flags & 0x0F) == shell::MB_YESNOCANCEL ? shell::IDYES : shell::IDOK;
    }
    void ProcessMessages() override {}
    void Sleep(int) override {}
    void SetHourglass(bool) override {}
    void RereadPackageList() override {}
    std::string SelectedPackage() override { return Selected; }
    void SetMainWindowVisible(bool) override {}
    void SetTrayIconVisible(bool) override {}
    void SetTrayHint(const std::string&) override {}
    void CloseMainWindow() override {}
};

class NoLauncher : public platform::Launcher {
  public:
    void Start(const std::string&, int) override {}
};

// "/" added at the end of a folder that lacks it.
inline std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace bench

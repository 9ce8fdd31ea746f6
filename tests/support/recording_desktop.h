#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/desktop.h"

namespace testsupport {

// A Desktop that records what an operation showed and answers message boxes
// from a script. Sleep only adds up the time asked for, so waits cost nothing.
class RecordingDesktop : public shell::Desktop {
public:
    struct Box {
        std::string Text;
        std::string Caption;
        unsigned Flags;
    };

    // What the user sees, in order.
    std::vector<std::string> StatusTexts;
    std::vector<Box> Boxes;
    std::vector<std::string> TrayHints;
    std::vector<std::string> Events;  // "hide", "show", "tray-on", "tray-off", "close", "reread", "hourglass-on"...

    std::deque<int> Answers;  // next box answers; IDOK when empty
    std::string Selected;     // the package list's selection; a re-read clears it
    int SleptMs = 0;
    int ProcessMessagesCalls = 0;
    int RereadCalls = 0;
    bool Hourglass = false;
    bool MainWindowVisible = true;
    bool TrayIconVisible = false;
    bool Closed = false;
    std::string TrayHint = "Hledání aktualizací";

    // Runs inside ProcessMessages / Sleep, to stand for events during waits.
    std::function<void()> OnProcessMessages;
    std::function<void(int)> OnSleep;
    // Runs when a box is shown (before it is answered).
    std::function<void(const Box&)> OnMessageBox;

    std::string LastStatus() const { return StatusTexts.empty() ? "" : StatusTexts.back(); }

    void SetStatusText(const std::string& text) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void ProcessMessages() override;
    void Sleep(int milliseconds) override;
    void SetHourglass(bool on) override;
    void RereadPackageList() override;
    std::string SelectedPackage() override;
    void SetMainWindowVisible(bool visible) override;
    void SetTrayIconVisible(bool visible) override;
    void SetTrayHint(const std::string& hint) override;
    void CloseMainWindow() override;
};

}  // namespace testsupport

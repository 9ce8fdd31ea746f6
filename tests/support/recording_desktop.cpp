/*
 * A scripted test double for the desktop: each call is logged into public fields, with an ordered
 * Events list for window, tray, hourglass and re-read changes. Optional hooks run inside the calls
 * so a test can act during waits or when a box is shown.
 */
#include "support/recording_desktop.h"

namespace testsupport {

void RecordingDesktop::SetStatusText(const std::string& text) { StatusTexts.push_back(text); }

int RecordingDesktop::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The box is stored and the hook runs before an answer is taken, so the hook can push onto
    // Answers to choose this box's answer. An empty queue yields IDOK.
    Boxes.push_back({text, caption, flags});
    if (OnMessageBox) OnMessageBox(Boxes.back());
    if (Answers.empty()) return shell::IDOK;
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void RecordingDesktop::ProcessMessages() {
    ++ProcessMessagesCalls;
    if (OnProcessMessages) OnProcessMessages();
}

void RecordingDesktop::Sleep(int milliseconds) {
    // Nothing waits; only the requested time is summed.
    SleptMs += milliseconds;
    if (OnSleep) OnSleep(milliseconds);
}

void RecordingDesktop::SetHourglass(bool on) {
    Hourglass = on;
    Events.push_back(on ? "hourglass-on" : "hourglass-off");
}

void RecordingDesktop::RereadPackageList() {
    ++RereadCalls;
    // Clearing Selected means SelectedPackage returns "" after any re-read until a test sets it
    // again.
    Selected.clear();
    Events.push_back("reread");
}

std::string RecordingDesktop::SelectedPackage() { return Selected; }

void RecordingDesktop::SetMainWindowVisible(bool visible) {
    MainWindowVisible = visible;
    Events.push_back(visible ? "show" : "hide");
}

void RecordingDesktop::SetTrayIconVisible(bool visible) {
    TrayIconVisible = visible;
    Events.push_back(visible ? "tray-on" : "tray-off");
}

void RecordingDesktop::SetTrayHint(const std::string& hint) {
    TrayHint = hint;
    TrayHints.push_back(hint);
}

void RecordingDesktop::CloseMainWindow() {
    Closed = true;
    Events.push_back("close");
}

}  // namespace testsupport

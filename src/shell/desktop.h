#pragma once

#include <stdexcept>
#include <string>

namespace shell {

// Message box flags and answers, with the values the operations were written for.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x00;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Captions the operations use.
inline constexpr const char* kErrorCaption = "Chyba (Tarvolín)";
inline constexpr const char* kIoErrorCaption = "Chyba (I/O)";
inline constexpr const char* kWarningCaption = "Upozornění";
inline constexpr const char* kInformationCaption = "Informace";

// What an operation asks of the main window and of the user. The real window
// implements it with Qt; tests use a recording fake.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // Application-modal box; returns IDOK, IDYES, IDNO or IDCANCEL.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    virtual void ProcessMessages() = 0;  // let pending window events run
    virtual void Sleep(int milliseconds) = 0;  // blocking pause, no events
    virtual void SetHourglass(bool on) = 0;
    // Points the package list at StartDir + "/install" and reads it again.
    virtual void RereadPackageList() = 0;
    virtual std::string SelectedPackage() = 0;  // "" when nothing is selected
    virtual void SetMainWindowVisible(bool visible) = 0;
    virtual void SetTrayIconVisible(bool visible) = 0;
    virtual void SetTrayHint(const std::string& hint) = 0;
    virtual void CloseMainWindow() = 0;
};

// A user-facing failure of an operation; its text is shown as it stands.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace shell

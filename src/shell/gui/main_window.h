#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/launcher.h"
#include "shell/command_line_modes.h"
#include "shell/desktop.h"
#include "shell/wizard.h"
#include "shell/wizard_state.h"

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;

namespace shell {

// The main window: five panels with one operation each, the package list,
// the status bar and the tray icon. It owns the shared state and is the
// Desktop every operation talks to.
class TForm1 : public QWidget, public Desktop, public ModeControls {
    Q_OBJECT

public:
    // appDir: the wizard's folder (ends in "/"); startDir: the working folder
    // at start; args: the command-line arguments after the program name.
    TForm1(std::string appDir, std::string startDir, std::vector<std::string> args,
           platform::Launcher& launcher, QWidget* parent = nullptr);
    ~TForm1() override;

    // The selection window and the help window, created after this one.
    void SetDialogs(QDialog* form3, QDialog* form4);

    WizardState& State() { return state_; }
    Wizard& Context() { return wizard_; }
    const std::vector<std::string>& Arguments() const { return args_; }
    QTimer* Timer1() const { return timer1_; }
    QPushButton* Button(int number) const;  // Button1, 2, 3, 4 or 7
    std::string StatusText() const;
    bool TrayIconShown() const { return trayIconShown_; }
    std::string TrayHint() const;

    // Button handlers; a programmatic call runs them even while the button is disabled.
    void Button1Click();  // Reinstalovat
    void Button2Click();  // Změnit path
    void Button3Click();  // Vytvořit strukturu
    void Button4Click();  // Vytvořit zálohu
    void Button7Click();  // Stáhnout aktualizace

    void Timer1Timer();
    void FileListBox2Change();
    void TrayIconDblClick();
    // Every paint: the first one has the one-time start-up step run right after it.
    void FormPaint();
    // The one-time start-up step.
    void StartupStep();
    // The window about to close: the close-down scripts after a first install.
    void FormClose();

    // Desktop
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

    // ModeControls
    void SetButtonEnabled(int button, bool enabled) override;
    void PressButton(int button) override;
    bool ShowDbSystemWindow() override;
    void ShowHelpWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    QFrame* AddPanel(int top, int height, const char* heading, const char* description,
                     QPushButton* button, int descriptionWidth);
    void FormCreate();
    // Runs a handler; an error that escapes it is shown in an error box.
    template <typename Handler>
    void Guarded(Handler handler);

    WizardState state_;
    std::vector<std::string> args_;
    Wizard wizard_;
    bool startupQueued_ = false;
    bool hourglass_ = false;
    bool trayIconShown_ = false;
    bool closed_ = false;

    QStatusBar* statusBar1_ = nullptr;
    QListWidget* fileListBox2_ = nullptr;
    QTimer* timer1_ = nullptr;
    QDialog* form3_ = nullptr;
    QDialog* form4_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
    QPushButton* button4_ = nullptr;
    QPushButton* button7_ = nullptr;
};

}  // namespace shell

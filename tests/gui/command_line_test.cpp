/*
 * Drives the installer's real Qt windows with different command lines and checks what each mode
 * starts through a recording launcher, what stays visible, and the final StartupPhase and Busy
 * values. Start builds the main window, the database-selection window and the help window, wires
 * them together, and then shows the main window. Modal windows are answered by a polling timer
 * that is set up before Start and fires while the QTRY macros process events. init and cleanup
 * give each test a fresh installation folder and restore the working folder. The last test runs
 * the built program under QProcess and reads the log written by the stub companions.
 */
#include <sys/stat.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "firstinstall/gui/db_system_window.h"
#include "platform/files.h"
#include "shell/gui/help_window.h"
#include "shell/gui/main_window.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"

using shell::TForm1;

// The real windows started with a command line, and one run of the real program.
class CommandLineTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init for every test. They are held by unique_ptr so cleanup can delete the temp
    // folder after restoring the working folder.
    std::unique_ptr<testsupport::TempDir> app_;
    std::unique_ptr<testsupport::RecordingLauncher> launcher_;
    std::string before_;

    // Members are destroyed in reverse order, so form4 and form3 go before form1.
    struct Windows {
        std::unique_ptr<TForm1> form1;
        std::unique_ptr<firstinstall::TForm3> form3;
        std::unique_ptr<shell::TForm4> form4;
    };

    Windows Start(std::vector<std::string> args) {
        Windows w;
        // form1 is built first because form3 needs its Context. The arguments are moved in as the
        // program's command line.
        w.form1 = std::make_unique<TForm1>(app_->Dir(), app_->Path(), std::move(args), *launcher_);
        w.form3 = std::make_unique<firstinstall::TForm3>(w.form1->Context(), w.form1.get());
        w.form4 = std::make_unique<shell::TForm4>();
        // The dialogs are handed over before show, so they are in place when the window is shown.
        w.form1->SetDialogs(w.form3.get(), w.form4.get());
        w.form1->show();
        return w;
    }

    // Answers the next modal window with its "Button1" (Pokračovat / OK),
    // after checking what is visible at that moment.
    void AnswerModalWith(std::function<void(QWidget*)> check) {
        // Polls every 20 ms because the modal window appears only when the program's startup
        // reaches it. Once found, the timer stops and is freed with deleteLater, since this lambda
        // runs inside the timer's own signal. The check runs before the click so it sees the state
        // while the modal window is open.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, check] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            poll->stop();
            poll->deleteLater();
            check(modal);
            QTest::mouseClick(modal->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        poll->start(20);
    }

    static void ExpectAllButtonsDisabled(TForm1& form) {
        // Buttons 1, 2, 3, 4 and 7 are checked, and each button's number is the failure message. A
        // failing QVERIFY2 returns only from this helper; the failure is still recorded against
        // the test.
        for (int b : {1, 2, 3, 4, 7}) QVERIFY2(!form.Button(b)->isEnabled(), qPrintable(QString::number(b)));
    }

private slots:
    // Runs before each test. It saves the working folder because the program under test changes
    // it.
    void init() {
        before_ = platform::GetCurrentDir();
        app_ = std::make_unique<testsupport::TempDir>();
        launcher_ = std::make_unique<testsupport::RecordingLauncher>();
    }
    // Restores the working folder before deleting the temp folder, so the process is not left
    // inside a removed folder.
    void cleanup() {
        platform::SetCurrentDir(before_);
        app_.reset();
    }

    // With both switches, only the backup script starts. StartupPhase stays at 2, all buttons are
    // disabled, and the window remains open.
    void backupModeStartsTheBackupAndKeepsTheWindow() {
        auto w = Start({"-backup", "-install"});
        QTRY_COMPARE(w.form1->State().StartupPhase, 2);
        QCOMPARE(w.form1->State().Busy, 0);
        QCOMPARE(launcher_->CommandLines(), std::vector<std::string>{"wscript.exe tarvolin_backup.vbs"});
        ExpectAllButtonsDisabled(*w.form1);
        QCOMPARE(QString::fromStdString(w.form1->StatusText()),
                 QString::fromUtf8("Prosím čekejte. Spuštěn parametr -backup"));
        QVERIFY(w.form1->isVisible());
    }

    // /? opens Form4 modally while the main window is hidden. After OK, Busy returns to 0, both
    // windows are hidden, and closing down starts nothing.
    void helpModeShowsTheHelpWindowThenEnds() {
        bool mainHiddenDuringHelp = false;
        TForm1* mainWindow = nullptr;
        AnswerModalWith([&](QWidget* modal) {
            QCOMPARE(modal->objectName(), QString("Form4"));
            mainHiddenDuringHelp = mainWindow != nullptr && mainWindow->isHidden();
        });
        auto w = Start({"/?"});
        mainWindow = w.form1.get();
        QTRY_VERIFY(mainHiddenDuringHelp);
        QTRY_COMPARE(w.form1->State().Busy, 0);
        QVERIFY(!w.form1->isVisible());
        QVERIFY(!w.form4->isVisible());
        QVERIFY(launcher_->Starts.empty());  // the close-down starts nothing
    }

    // The batch file is present, so Form3 is shown; choosing RadioButton2 makes the batch receive
    // "2". Before the start, tarvolin.ini gets the installation folder and CRLF, and backup.bat
    // gets the new database name.
    void firstInstallWithTheBatchShowsTheSelectionWindowAndStartsTheBatch() {
        testsupport::WriteFile(*app_ / "tarvolin_install.bat", "@echo off\r\n");
        testsupport::WriteFile(*app_ / "tarvolin.ini", "Path=C:\\Tarvolin\\data\\\n");
        testsupport::WriteFile(*app_ / "backup-MSSQL/backup.bat", "set DBNAME=tarvolin_demo\r\n");
        bool mainHidden = false;
        TForm1* mainWindow = nullptr;
        AnswerModalWith([&](QWidget* modal) {
            QCOMPARE(modal->objectName(), QString("Form3"));
            modal->findChild<QRadioButton*>("RadioButton2")->click();
            mainHidden = mainWindow != nullptr && mainWindow->isHidden();
        });
        auto w = Start({"-install"});
        mainWindow = w.form1.get();
        // QTRY waits until the start has happened, because it comes after the modal answer.
        QTRY_COMPARE(launcher_->Starts.size(), std::size_t(1));
        QVERIFY(mainHidden);
        QTRY_COMPARE(w.form1->State().Busy, 0);
        QCOMPARE(launcher_->CommandLines(), std::vector<std::string>{"tarvolin_install.bat 2"});
        QCOMPARE(QString::fromStdString(testsupport::ReadFile(*app_ / "tarvolin.ini")),
                 QString::fromStdString("Path=" + app_->Dir() + "data\\\r\n"));
        QCOMPARE(QString::fromStdString(testsupport::ReadFile(*app_ / "backup-MSSQL/backup.bat")),
                 QString("set DBNAME=tarvolin\r\n"));
        QCOMPARE(w.form1->State().StartupPhase, 0);
        ExpectAllButtonsDisabled(*w.form1);
        QVERIFY(w.form1->isVisible());
        QCOMPARE(QString::fromStdString(w.form1->StatusText()),
                 QString::fromUtf8("Byl spuštěn \"tarvolin_install.bat\", který se postará o zbytek instalace."));

        // Closing the main window starts the two wscript jobs after the batch, the CreateMenu one
        // with the argument 7.
        w.form1->close();
        QCOMPARE(launcher_->CommandLines(),
                 (std::vector<std::string>{"tarvolin_install.bat 2", "wscript.exe tarvolin_install_AfterStartUp.vbs",
                                           "wscript.exe tarvolin_install_CreateMenu.vbs 7"}));
    }

    // With no batch but with Tarvolin.exe present, structure creation starts directly, and Form3
    // is never shown.
    void firstInstallWithoutTheBatchCreatesTheStructure() {
        testsupport::WriteFile(*app_ / "Tarvolin.exe", "#!/bin/sh\n");
        auto w = Start({"-install"});
        QTRY_COMPARE(w.form1->State().StartupPhase, 0);
        QTRY_COMPARE(w.form1->State().Busy, 0);
        QCOMPARE(launcher_->CommandLines(),
                 std::vector<std::string>{"Tarvolin.exe -reinst \"" + app_->Dir() +
                                          "install/tarvolin.sql\" \"illjcfymv\""});
        QVERIFY(!w.form3->isVisible());
        QVERIFY(w.form1->isVisible());
    }

    // The real program, started with "-install" in an installation folder of
    // stand-in companions; SIGTERM closes it as the user would.
    void realProgramRunsTheFirstInstall() {
        const std::string dir = app_->Path();
        const std::string binary = dir + "/tarvolin_install";
        // TARVOLIN_BINARY gives the path of the built program. It is copied into the temp folder
        // and made executable so it runs from there.
        QVERIFY(QFile::copy(TARVOLIN_BINARY, QString::fromStdString(binary)));
        chmod(binary.c_str(), 0755);
        const std::string log = dir + "/companions.log";
        testsupport::WriteStubCompanion(dir + "/Tarvolin.exe", log);
        testsupport::WriteStubCompanion(dir + "/wscript.exe", log);
        testsupport::WriteFile(dir + "/tarvolin3.ini", "A=c:\\tarvolin_demo\\x\r\nB=c:\\tarvolin\\y\r\n");

        QProcess wizard;
        wizard.setWorkingDirectory(QString::fromStdString(dir));
        wizard.start(QString::fromStdString(binary), {"-install"});
        QVERIFY(wizard.waitForStarted());
        // The first log line comes from the Tarvolin.exe stub: its working folder, then each
        // argument in brackets, which shows the script path arrived as one argument.
        auto lines = testsupport::WaitForLogLines(log, 1);
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(lines[0]),
                 QString::fromStdString(dir + " [-reinst] [" + dir + "/install/tarvolin.sql] [illjcfymv]"));
        QCOMPARE(QString::fromStdString(testsupport::ReadFile(dir + "/tarvolin3.ini")),
                 QString::fromStdString("A=" + dir + "/x\r\nB=" + dir + "/y\r\n"));

        wizard.terminate();
        QVERIFY(wizard.waitForFinished(10000));
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wizard.exitCode(), 0);
        lines = testsupport::WaitForLogLines(log, 3);
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(lines[1]), QString::fromStdString(dir + " [tarvolin_install_AfterStartUp.vbs]"));
        QCOMPARE(QString::fromStdString(lines[2]),
                 QString::fromStdString(dir + " [tarvolin_install_CreateMenu.vbs] [7]"));
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"

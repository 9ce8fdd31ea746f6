/*
 * Qt Test suite that builds the main wizard window TForm1 over a new temporary application folder
 * and a recording launcher, then checks its layout, texts, focus order, package list, timer,
 * one-time startup step, script launches, reinstall dialogs and tray behaviour. Qt Test calls init
 * before and cleanup after each test function, so every test gets its own folder and launcher and
 * the working directory is put back even though the window and its timer move it. MakeWindow is
 * the only place windows are built, and tests read the commands a window starts back from the
 * launcher's records. Items reads the package names straight from the list widget.
 */
#include <sys/stat.h>

#include <QLabel>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "platform/files.h"
#include "shell/gui/main_window.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

using shell::TForm1;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // New for each test; cleanup resets it only after the working directory has been moved back
    // out of it, so the process is not left inside a removed folder.
    std::unique_ptr<testsupport::TempDir> app_;
    // Recreated in init so Starts holds only the current test's launches; it is passed by
    // reference into each window, so it has to be alive for as long as any window made from it.
    std::unique_ptr<testsupport::RecordingLauncher> launcher_;
    // Working directory saved in init and restored in cleanup.
    std::string before_;

    // Dir() and Path() name the same folder, with and without a trailing slash: the window stores
    // them as AppDir and StartDir, and the timer test compares GetCurrentDir() + "/" against
    // AppDir.
    std::unique_ptr<TForm1> MakeWindow(std::vector<std::string> args = {}) {
        return std::make_unique<TForm1>(app_->Dir(), app_->Path(), std::move(args), *launcher_);
    }
    // Looks the list up by object name, so renaming the widget breaks every test that lists
    // packages.
    static QStringList Items(TForm1& form) {
        QStringList names;
        auto* list = form.findChild<QListWidget*>("FileListBox2");
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        return names;
    }

private slots:
    // Runs before each test function.
    void init() {
        before_ = platform::GetCurrentDir();
        app_ = std::make_unique<testsupport::TempDir>();
        launcher_ = std::make_unique<testsupport::RecordingLauncher>();
    }
    // Runs after each test function.
    void cleanup() {
        platform::SetCurrentDir(before_);
        app_.reset();
    }

    // Equal minimum and maximum sizes are what keep the window fixed. The status bar's rectangle
    // ends at the bottom edge: 565 + 19 = 584, the window height.
    void windowHasItsCaptionFixedSizeAndNoMaximiseButton() {
        auto form = MakeWindow();
        QCOMPARE(form->windowTitle(), QString::fromUtf8("Tarvolín - Průvodce instalací, reinstalací a zálohováním"));
        QCOMPARE(form->size(), QSize(635, 584));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        auto* status = form->findChild<QStatusBar*>("StatusBar1");
        QVERIFY(status);
        QCOMPARE(status->geometry(), QRect(0, 565, 635, 19));
        QVERIFY(status->currentMessage().isEmpty());
        QCOMPARE(form->findChild<QListWidget*>("FileListBox2")->geometry(), QRect(325, 40, 154, 35));
    }

    // Each text becomes its own row named by the text, so a failing row names the label that was
    // missing.
    void panelTexts_data() {
        QTest::addColumn<QString>("text");
        const char* texts[] = {
            "Průvodce instalací, reinstalací a zálohováním",
            "verze 2.1",
            "Děkujeme, že jste zvolili tento produkt. Přejeme Vám příjemnou  práci a budeme rádi, "
            "doporučíte-li Tarvolína také ostatním.",
            "Změna cest (path) v inicializačních souborech",
            "Při prvotní instalaci se nahrazují cesty \"c:\\tarvolin\\\" a \"c:\\tarvolin_demo\\\" za "
            "takovou, kterou jste si sami zvolili při instalaci. ",
            "Vytvoření datové struktury",
            "Při prvotní instalaci je nutné vytvořit strukturu databáze (v instalační balíčku je databáze "
            "zcela bez definice, tj. nepoužitelná). Pokud by nastala během definice chyba, instalace se "
            "nezdařila a je třeba nás kontaktovat!",
            "Aktualizace",
            "Máte poslední verzi programu? Anebo ještě pracujete s nějakou prehistorickou verzí :) ?",
            "Zálohování před reinstalací",
            "Před reinstalací vždy proveďte plnou zálohu! Záložní soubor poté pro jistotu zkopírujte i na "
            "nějaké jiné úložiště (flash, USB disk ...)",
            "Reinstalace",
            "Vyberte reinstalační balíček ze složky \"install\". Nastane-li během reinstalace chyba, je "
            "nutné vše ručně obnovit ze zálohy!",
        };
        // The match is exact, so doubled blanks and trailing blanks inside these texts have to
        // match the labels as well.
        for (const char* text : texts) QTest::newRow(text) << QString::fromUtf8(text);
    }

    // Collects the text of every label anywhere under the window and needs one exact match per
    // row.
    void panelTexts() {
        QFETCH(QString, text);
        auto form = MakeWindow();
        QStringList labels;
        for (auto* label : form->findChildren<QLabel*>()) labels << label->text();
        QVERIFY2(labels.contains(text), qPrintable(text));
    }

    // Each button sits at the same place inside its own panel, and only the panels' tops differ.
    // The tab order that is checked does not follow that top-to-bottom layout.
    void buttonsHaveTheirCaptionsPlacesAndFocusOrder() {
        auto form = MakeWindow();
        struct Expected {
            const char* name;
            const char* caption;
            int panelTop;
        } buttons[] = {{"Button2", "Změnit path", 84},
                       {"Button3", "Vytvořit strukturu", 179},
                       {"Button7", "Stáhnout aktualizace", 286},
                       {"Button4", "Vytvořit zálohu", 371},
                       {"Button1", "Reinstalovat", 466}};
        // A missing button fails through QVERIFY2 before the test reaches the pointer.
        for (const auto& b : buttons) {
            auto* button = form->findChild<QPushButton*>(b.name);
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QString::fromUtf8(b.caption));
            QCOMPARE(button->geometry(), QRect(325, 9, 154, 25));
            QCOMPARE(button->parentWidget()->geometry().top(), b.panelTop);
            QCOMPARE(button->parentWidget()->geometry().left(), 134);
            QCOMPARE(button->parentWidget()->geometry().width(), 493);
        }
        // Expected tab order: update, backup, package list, reinstall, change path, create
        // structure.
        QWidget* expectedOrder[] = {form->Button(7), form->Button(4), form->findChild<QListWidget*>("FileListBox2"),
                                    form->Button(1), form->Button(2), form->Button(3)};
        for (std::size_t i = 0; i + 1 < std::size(expectedOrder); ++i) {
            // Widgets that do not take tab focus, such as labels and panels, are skipped, so each
            // step lands on the next widget that Tab would reach.
            QWidget* next = expectedOrder[i]->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
            QCOMPARE(next, expectedOrder[i + 1]);
        }
    }

    // A first window on an empty folder has to create the install folder and list nothing. The
    // second window is built after files are added, because the list is read when the window is
    // made.
    void createsInstallFolderAndListsZipFilesOnly() {
        auto empty = MakeWindow();
        QVERIFY(platform::DirectoryExists(*app_ / "install"));
        QVERIFY(Items(*empty).isEmpty());

        for (const char* name : {"B.ZIP", "a.zip", "c.txt", ".h.zip", "ro.zip"}) {
            testsupport::WriteFile(*app_ / ("install/" + std::string(name)), "PK");
        }
        // A read-only package is still listed.
        chmod((*app_ / "install/ro.zip").c_str(), 0444);
        // A folder whose name ends in .zip is left out, like the .txt file.
        QVERIFY(platform::CreateDirectory(*app_ / "install/d.zip"));
        auto form = MakeWindow();
        // The order is case-insensitive: B.ZIP comes between a.zip and ro.zip, and a leading dot
        // does not hide .h.zip.
        QCOMPARE(Items(*form), (QStringList{".h.zip", "a.zip", "B.ZIP", "ro.zip"}));
        QVERIFY(form->findChild<QListWidget*>("FileListBox2")->selectedItems().isEmpty());
        QCOMPARE(form->State().StartDir, app_->Path());
        QCOMPARE(form->State().AppDir, app_->Dir());
        // Right after construction the window is busy, in startup phase 1, and polling every 3500
        // ms with the tray icon hidden.
        QCOMPARE(form->State().Busy, 1);
        QCOMPARE(form->State().StartupPhase, 1);
        QCOMPARE(form->Timer1()->interval(), 3500);
        QVERIFY(form->Timer1()->isActive());
        QVERIFY(!form->TrayIconShown());
        QCOMPARE(QString::fromStdString(form->TrayHint()), QString::fromUtf8("Hledání aktualizací"));
    }

    // The file is written after the window was built, so only a timer tick can bring it into the
    // list.
    void timerRereadsTheListUntilAPackageIsSelected() {
        auto form = MakeWindow();
        // Busy is cleared only while the file is written and is set again below to show that a
        // busy tick is skipped.
        form->State().Busy = 0;
        testsupport::WriteFile(*app_ / "install/a.zip", "PK");

        // Moving to the root lets the test see whether a tick changed the working directory.
        platform::SetCurrentDir("/");
        form->State().Busy = 1;
        form->Timer1Timer();
        QVERIFY(Items(*form).isEmpty());  // Busy: the tick does nothing
        QCOMPARE(platform::GetCurrentDir(), std::string("/"));

        form->State().Busy = 0;
        // A tick that is not busy rereads the install folder and, as a side effect, leaves the
        // application folder current.
        form->Timer1Timer();
        QCOMPARE(Items(*form), QStringList{"a.zip"});
        QCOMPARE(platform::GetCurrentDir() + "/", form->State().AppDir);

        auto* list = form->findChild<QListWidget*>("FileListBox2");
        // Selecting a package stops the polling, so the selection is not wiped by the next reread.
        list->item(0)->setSelected(true);
        QVERIFY(!form->Timer1()->isActive());
        QCOMPARE(form->SelectedPackage(), std::string("a.zip"));

        // A read (by an operation) clears the selection but never restarts the timer.
        form->RereadPackageList();
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(form->SelectedPackage(), std::string());
        QVERIFY(!form->Timer1()->isActive());
    }

    // Showing the window triggers the startup step, which moves the phase from 1 to 2, clears Busy
    // and records the locale's decimal separator ("." in the test environment).
    void startupStepRunsOnceOverManyPaints() {
        auto form = MakeWindow();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_COMPARE(form->State().StartupPhase, 2);
        QCOMPARE(form->State().Busy, 0);
        QCOMPARE(QString::fromStdString(form->State().LocaleDecimalSeparator), QString("."));

        // The marker and Busy = 1 would be overwritten or changed if the startup step ran again on
        // a later paint.
        form->State().ShownHelpFiles = "marker;";
        form->State().Busy = 1;
        for (int i = 0; i < 5; ++i) {
            form->repaint();
            QTest::qWait(10);
        }
        QCOMPARE(QString::fromStdString(form->State().ShownHelpFiles), QString("marker;"));
        QCOMPARE(form->State().Busy, 1);
        // No program was started, whether by the startup step or by the later repaints.
        QVERIFY(launcher_->Starts.empty());
    }

    // Each click starts the backup script again; nothing stops a second run while the first is
    // going.
    void backupButtonStartsTheBackupScript() {
        auto form = MakeWindow();
        QTest::mouseClick(form->Button(4), Qt::LeftButton);
        QTest::mouseClick(form->Button(4), Qt::LeftButton);
        QCOMPARE(launcher_->CommandLines(),
                 (std::vector<std::string>{"wscript.exe tarvolin_backup.vbs", "wscript.exe tarvolin_backup.vbs"}));
        QCOMPARE(launcher_->Starts[0].Show, platform::SW_SHOW);
        QVERIFY(form->StatusText().empty());
    }

    // In phase 2 closing starts nothing, while phase 0 (a first install) starts two close-down
    // scripts in a fixed order.
    void closeStartsTheCloseDownScriptsOnlyAfterAFirstInstall() {
        {
            auto form = MakeWindow();
            form->State().StartupPhase = 2;
            form->close();
            QVERIFY(launcher_->Starts.empty());
        }
        auto form = MakeWindow();
        form->State().StartupPhase = 0;
        QElapsedTimer clock;
        std::vector<qint64> startedAt;
        // Records when each start happens, relative to the clock started just before close.
        launcher_->OnStart = [&](const auto&) { startedAt.push_back(clock.elapsed()); };
        clock.start();
        form->close();
        QCOMPARE(launcher_->CommandLines(),
                 (std::vector<std::string>{"wscript.exe tarvolin_install_AfterStartUp.vbs",
                                           "wscript.exe tarvolin_install_CreateMenu.vbs 7"}));
        // The second script has to start at least 150 ms after the first.
        QVERIFY(startedAt[1] - startedAt[0] >= 150);
        // Closing also stops the polling timer.
        QVERIFY(!form->Timer1()->isActive());
    }

    // The real message boxes: the confirmation answered with Yes installs the
    // selected package; closing it with Escape counts as Cancel.
    void reinstallThroughTheRealMessageBoxes() {
        // Under the size limit the executable is not started to ask for its version.
        testsupport::WriteFile(*app_ / "Tarvolin.exe", "old build");  // small: version 0.18
        auto form = MakeWindow();  // makes the "install" folder
        // The package carries a version file saying 0.19 and one more file that the install has to
        // copy into the application folder.
        testsupport::WriteZip(*app_ / "install/pkg.zip",
                              {testsupport::FileEntry("tarvolin_verze.txt", "0.19\r\n"),
                               testsupport::FileEntry("novinky.txt", "new")});
        // The window was built before the package existed, so the list has to be reread before it
        // can be selected.
        form->RereadPackageList();
        auto* list = form->findChild<QListWidget*>("FileListBox2");
        list->item(0)->setSelected(true);

        std::vector<QString> shown;
        // A zero-delay single shot runs only once the message box's own event loop is spinning, so
        // it can find the box as the active modal widget. button and escape are captured by value
        // because answer returns before the shot fires, while shown lives until the end of the
        // test.
        auto answer = [&](QMessageBox::StandardButton button, bool escape) {
            QTimer::singleShot(0, this, [&shown, button, escape] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                shown.push_back(box->windowTitle() + "|" + box->text());
                // Yes is the default button even in the case that is answered with Escape, so
                // Escape cannot be read as pressing the default.
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
                if (escape) {
                    QTest::keyClick(box, Qt::Key_Escape);
                } else {
                    box->button(button)->click();
                }
            });
        };
        // Cancelled through Escape, the package stays in place and Busy goes back to 0.
        answer(QMessageBox::Yes, /*escape=*/true);
        QTest::mouseClick(form->Button(1), Qt::LeftButton);
        // Only the confirmation box appeared.
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0], QString::fromUtf8("Upozornění|Před reinstalací musí být aplikace Tarvolín ukončena! "
                                             "Nikdo nesmí v databázi pracovat!   \r\nPokračovat?"));
        QVERIFY(platform::FileExists(*app_ / "install/pkg.zip"));
        QCOMPARE(form->State().Busy, 0);

        // Answered with Yes, the package is unpacked into the application folder and then renamed
        // with a .old suffix, which removes it from the list.
        answer(QMessageBox::Yes, /*escape=*/false);
        QTest::mouseClick(form->Button(1), Qt::LeftButton);
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(form->StatusText()),
                 QString::fromUtf8("Rozbalení a nakopírování souborů úspěšně dokončeno."));
        QCOMPARE(QString::fromStdString(testsupport::ReadFile(*app_ / "novinky.txt")), QString("new"));
        QVERIFY(platform::FileExists(*app_ / "install/pkg.zip.old"));
        QVERIFY(Items(*form).isEmpty());
        QCOMPARE(form->State().Busy, 0);
        // No busy cursor is left over after the install.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // With TrayMode 0, a double click on the tray icon leaves the window hidden and the icon
    // shown.
    void trayDoubleClickShowsTheWindowOnlyInTrayMode() {
        auto form = MakeWindow();
        form->SetMainWindowVisible(false);
        form->SetTrayIconVisible(true);
        form->TrayIconDblClick();
        QVERIFY(form->isHidden());
        QVERIFY(form->TrayIconShown());

        // With TrayMode 1 the same double click shows the window and hides the icon, and the mode
        // itself is left unchanged.
        form->State().TrayMode = 1;
        form->TrayIconDblClick();
        QVERIFY(form->isVisible());
        QVERIFY(!form->TrayIconShown());
        QCOMPARE(form->State().TrayMode, 1);
    }
};

// Creates the QApplication and runs every private slot as a test. The moc include after it is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

/*
 * Tests the database-selection window TForm3 and the help window TForm4 in isolation. Each test
 * gets a fresh WizardState, an installation folder containing a blank, a browser command, and a
 * plain QWidget as the main window. RunModal queues the test steps with a zero-delay timer so they
 * run inside exec's event loop, then clicks Pokračovat, which ends exec. The tests then read the
 * stored code, the help file, ShownHelpFiles and the launcher records.
 */
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "firstinstall/gui/db_system_window.h"
#include "shell/gui/help_window.h"
#include "support/recording_desktop.h"
#include "support/recording_launcher.h"

using firstinstall::TForm3;

class DbSystemWindowTest : public QObject {
    Q_OBJECT

private:
    shell::WizardState state_;
    testsupport::RecordingDesktop ui_;
    testsupport::RecordingLauncher launcher_;
    // Rebuilt in init after state_ is reset, so each test's Wizard sees a clean state.
    std::unique_ptr<shell::Wizard> wizard_;
    std::unique_ptr<QWidget> main_;
    std::unique_ptr<TForm3> form3_;

    // Shows the window modally; inside, runs the steps, then presses "Pokračovat".
    void RunModal(const std::function<void()>& steps) {
        // A zero-delay single shot with form3_ as context fires only once exec has entered its
        // loop. The Button1 click is what makes exec return.
        QTimer::singleShot(0, form3_.get(), [this, steps] {
            QVERIFY(form3_->isVisible());
            steps();
            QTest::mouseClick(form3_->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        form3_->exec();
    }
    void Click(const char* name) { QTest::mouseClick(form3_->findChild<QPushButton*>(name), Qt::LeftButton); }
    void Select(int number) {
        form3_->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(number))->click();
    }

private slots:
    void init() {
        state_ = shell::WizardState{};
        // The blank in the folder name checks that the help path is quoted.
        state_.AppDir = "/opt/my shop/";
        state_.BrowserCommand = "browser";
        launcher_.Starts.clear();
        wizard_ = std::make_unique<shell::Wizard>(shell::Wizard{state_, ui_, launcher_});
        main_ = std::make_unique<QWidget>();
        main_->show();
        form3_ = std::make_unique<TForm3>(*wizard_, main_.get());
    }
    void cleanup() {
        form3_.reset();
        main_.reset();
    }

    // MySQL (RadioButton4) is the only disabled choice, and JET is checked by default. The window
    // has neither a close button nor a system menu.
    void looksAsDesigned() {
        QCOMPARE(form3_->windowTitle(), QString::fromUtf8("Tarvolín - Výběr databázového systému"));
        QCOMPARE(form3_->size(), QSize(591, 506));
        QVERIFY(!(form3_->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(form3_->windowFlags() & Qt::WindowSystemMenuHint));
        const char* captions[] = {"Microsoft JET (ACCESS)", "Microsoft SQL 2005", "Oracle 10g Express", "MySQL",
                                  "Firebird 2.0"};
        for (int i = 0; i < 5; ++i) {
            auto* radio = form3_->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(i + 1));
            QCOMPARE(radio->text(), QString::fromUtf8(captions[i]));
            QCOMPARE(radio->isEnabled(), i != 3);
            QCOMPARE(radio->isChecked(), i == 0);
        }
        QCOMPARE(form3_->findChild<QPushButton*>("Button2")->text(), QString::fromUtf8("Nápověda k vybranému systému"));
        QCOMPARE(form3_->findChild<QPushButton*>("Button1")->text(), QString::fromUtf8("Pokračovat"));
    }

    // Continuing at once records code "1" and jet40.pdf and opens no help.
    void continueAtOnceStoresJet() {
        RunModal([] {});
        QCOMPARE(QString::fromStdString(state_.DbSystemCode), QString("1"));
        QCOMPARE(QString::fromStdString(state_.DbHelpFile), QString("jet40.pdf"));
        QVERIFY(state_.ShownHelpFiles.empty());
        QVERIFY(launcher_.Starts.empty());
    }

    // Each help press starts the browser command with the quoted path and appends the file name
    // plus ";" to ShownHelpFiles, keeping duplicates.
    void helpTwiceOnOracleOpensItTwice() {
        RunModal([this] {
            Select(3);
            Click("Button2");
            Click("Button2");
            QVERIFY(form3_->isVisible());  // help leaves the window open
        });
        const std::string expected = "browser \"/opt/my shop/help/oracle10g.pdf\"";
        QCOMPARE(launcher_.CommandLines(), (std::vector<std::string>{expected, expected}));
        QCOMPARE(launcher_.Starts[0].Show, platform::SW_SHOW);
        QCOMPARE(QString::fromStdString(state_.ShownHelpFiles), QString("oracle10g.pdf;oracle10g.pdf;"));
        QCOMPARE(QString::fromStdString(state_.DbSystemCode), QString("3"));
    }

    // Viewing help does not fix the choice. The selection at Continue sets the code and help file,
    // while ShownHelpFiles keeps the earlier help.
    void helpOnOracleThenFirebirdChosen() {
        RunModal([this] {
            Select(3);
            Click("Button2");
            Select(5);
        });
        QCOMPARE(QString::fromStdString(state_.DbSystemCode), QString("5"));
        QCOMPARE(QString::fromStdString(state_.DbHelpFile), QString("firebird20.pdf"));
        QCOMPARE(QString::fromStdString(state_.ShownHelpFiles), QString("oracle10g.pdf;"));
    }

    // Clicking the disabled radio changes nothing, so the default code "1" is kept.
    void mySqlCannotBeChosen() {
        RunModal([this] {
            auto* mysql = form3_->findChild<QRadioButton*>("RadioButton4");
            QTest::mouseClick(mysql, Qt::LeftButton);
            QVERIFY(!mysql->isChecked());
        });
        QCOMPARE(QString::fromStdString(state_.DbSystemCode), QString("1"));
    }

    // The command is BrowserCommand, a blank and then the quoted path, so an empty command leaves
    // a leading blank.
    void emptyBrowserCommandStillStartsWithTheBlank() {
        state_.BrowserCommand.clear();
        RunModal([this] { Click("Button2"); });
        QCOMPARE(launcher_.CommandLines(), std::vector<std::string>{" \"/opt/my shop/help/jet40.pdf\""});
    }

    // The main window is hidden while Form3 is open and shown afterwards, even if it was hidden
    // before. On later showings it stays visible throughout.
    void mainWindowHiddenWhileOpenAndShownAfter() {
        main_->hide();  // hidden before: still shown after
        RunModal([this] { QVERIFY(main_->isHidden()); });
        QVERIFY(main_->isVisible());
        RunModal([this] { QVERIFY(main_->isVisible()); });  // later showings leave it alone
        QVERIFY(main_->isVisible());
    }

    // Escape and the close event are both refused. DbSystemCode stays empty until Continue stores
    // "1".
    void onlyContinueClosesTheWindow() {
        RunModal([this] {
            QTest::keyClick(form3_.get(), Qt::Key_Escape);
            QVERIFY(form3_->isVisible());
            QCloseEvent close;
            QCoreApplication::sendEvent(form3_.get(), &close);  // the window manager's close
            QVERIFY(!close.isAccepted());
            QVERIFY(form3_->isVisible());
            QVERIFY(state_.DbSystemCode.empty());
        });
        QVERIFY(!form3_->isVisible());
        QCOMPARE(QString::fromStdString(state_.DbSystemCode), QString("1"));
    }

    void helpWindowListsTheSwitches() {
        shell::TForm4 form4;
        QCOMPARE(form4.windowTitle(), QString::fromUtf8("Nápověda k tarvolin_install.exe"));
        QCOMPARE(form4.size(), QSize(400, 152));
        QVERIFY(form4.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form4.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The two empty strings at the end of the expected list mean the text ends with two line
        // breaks.
        QStringList lines = form4.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
        QStringList expected{"Parametry:",
                             "",
                             "-help, /help, -?, /?" + QString(5, ' ') + QString::fromUtf8("nápověda"),
                             "-backup" + QString(21, ' ') + QString::fromUtf8("záloha před reinstalací"),
                             "-download" + QString(17, ' ') + QString::fromUtf8("stáhnutí aktualizací"),
                             "-install" + QString(23, ' ') +
                                 QString::fromUtf8("vytvoření datové struktury (pouze prvotní instalace!)"),
                             "",
                             ""};
        QCOMPARE(lines, expected);
        auto* ok = form4.findChild<QPushButton*>("Button1");
        QVERIFY(ok->isDefault());
        // Return activates the default button, and exec returning 1 shows the dialog was accepted.
        QTimer::singleShot(0, &form4, [&form4] { QTest::keyClick(&form4, Qt::Key_Return); });
        QCOMPARE(form4.exec(), 1);
    }
};

QTEST_MAIN(DbSystemWindowTest)
#include "db_system_window_test.moc"

/*
 * The main wizard window. BuildWindow lays out five panels, each with a button whose handler runs
 * one operation on the shared Wizard through Guarded; it also adds the package list, a status bar,
 * a tray icon and a 3.5 s timer. The window implements Desktop and ModeControls, so operations
 * drive it back through status text, message boxes, the package list and the tray. Fields in
 * state_ set the order: FormCreate sets Busy and StartupPhase to 1, the first paint queues
 * StartupStep, and StartupStep reads platform settings, handles the command line and clears Busy
 * so the timer can refresh the list. Closing runs the close-down and then quits the application.
 */
#include "shell/gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <exception>

#include "firstinstall/path_rewrite.h"
#include "firstinstall/structure_creation.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "reinstall/reinstall_procedure.h"
#include "shell/backup.h"
#include "shell/gui/window_style.h"
#include "shell/package_list.h"
#include "updates/update_download.h"

// Resources live in a static library; they must be registered by hand.
static void InitTarvolinResources() { Q_INIT_RESOURCE(resources); }

namespace shell {
namespace {

// Both overloads treat their input as UTF-8: one takes the literals written in this file, the
// other takes std::string texts coming from operations.
QString U(const char* text) { return QString::fromUtf8(text); }
QString U(const std::string& text) { return QString::fromStdString(text); }

// The fixed client size; the status bar placed at y 565 with a height of 19 fills the last rows
// exactly, since 565 + 19 = 584.
constexpr int kClientWidth = 635;
constexpr int kClientHeight = 584;

}  // namespace

// wizard_ receives references to state_ and to this window. state_ is declared before wizard_, so
// it is already constructed, but AppDir and StartDir are only filled in the body below.
TForm1::TForm1(std::string appDir, std::string startDir, std::vector<std::string> args,
               platform::Launcher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      args_(std::move(args)),
      wizard_{state_, *this, launcher} {
    // The resources are registered before BuildWindow loads :/strip.png and :/icon.png from them.
    InitTarvolinResources();
    state_.AppDir = std::move(appDir);
    state_.StartDir = std::move(startDir);
    BuildWindow();
    // FormCreate comes last because it fills the list and starts the timer, and both are created
    // in BuildWindow.
    FormCreate();
}

TForm1::~TForm1() {
    // Pops the wait cursor if SetHourglass left one pushed, keeping the application's
    // override-cursor stack balanced.
    if (hourglass_) QGuiApplication::restoreOverrideCursor();
}

void TForm1::BuildWindow() {
    ApplyWindowLook(this, QStringLiteral("Form1"),
                    U("Tarvolín - Průvodce instalací, reinstalací a zálohováním"), kClientWidth,
                    kClientHeight);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(8, 8, 117, 548);
    picture->setPixmap(QPixmap(QStringLiteral(":/strip.png")));

    auto* title = NavyBoldLabel(this, U("Průvodce instalací, reinstalací a zálohováním"), 16);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(135, 9, 492, 22);

    auto* version = NavyBoldLabel(this, U("verze 2.1"), 0);
    version->setObjectName(QStringLiteral("Label2"));
    version->setGeometry(146, 39, 150, 14);

    auto* welcome = new QLabel(
        U("Děkujeme, že jste zvolili tento produkt. Přejeme Vám příjemnou  práci a budeme rádi, "
          "doporučíte-li Tarvolína také ostatním."),
        this);
    welcome->setObjectName(QStringLiteral("Label3"));
    welcome->setGeometry(300, 39, 327, 30);
    welcome->setAlignment(Qt::AlignRight | Qt::AlignTop);
    welcome->setWordWrap(true);
    // Where Comic Sans is missing, its free remake keeps the text within its two lines.
    QFont comic;
    comic.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"),
                       QStringLiteral("DejaVu Sans Condensed")});
    comic.setPixelSize(11);
    welcome->setFont(comic);

    // The buttons are created without a parent; AddPanel later reparents each one into its panel.
    button2_ = new QPushButton(U("Změnit path"));
    button3_ = new QPushButton(U("Vytvořit strukturu"));
    button7_ = new QPushButton(U("Stáhnout aktualizace"));
    button4_ = new QPushButton(U("Vytvořit zálohu"));
    button1_ = new QPushButton(U("Reinstalovat"));
    button1_->setObjectName(QStringLiteral("Button1"));
    button2_->setObjectName(QStringLiteral("Button2"));
    button3_->setObjectName(QStringLiteral("Button3"));
    button4_->setObjectName(QStringLiteral("Button4"));
    button7_->setObjectName(QStringLiteral("Button7"));

    // This is the description width for the four full-width panels. The reinstall panel gets 305
    // instead, so its text, starting at x 12, ends at 317 before the package list at x 325.
    constexpr int kWide = 469;
    AddPanel(84, 86, "Změna cest (path) v inicializačních souborech",
             "Při prvotní instalaci se nahrazují cesty \"c:\\tarvolin\\\" a \"c:\\tarvolin_demo\\\" "
             "za takovou, kterou jste si sami zvolili při instalaci. ",
             button2_, kWide)
        ->setObjectName(QStringLiteral("Panel1"));
    AddPanel(179, 98, "Vytvoření datové struktury",
             "Při prvotní instalaci je nutné vytvořit strukturu databáze (v instalační balíčku je "
             "databáze zcela bez definice, tj. nepoužitelná). Pokud by nastala během definice chyba, "
             "instalace se nezdařila a je třeba nás kontaktovat!",
             button3_, kWide)
        ->setObjectName(QStringLiteral("Panel2"));
    AddPanel(286, 76, "Aktualizace",
             "Máte poslední verzi programu? Anebo ještě pracujete s nějakou prehistorickou verzí :) ?",
             button7_, kWide)
        ->setObjectName(QStringLiteral("Panel3"));
    AddPanel(371, 86, "Zálohování před reinstalací",
             "Před reinstalací vždy proveďte plnou zálohu! Záložní soubor poté pro jistotu "
             "zkopírujte i na nějaké jiné úložiště (flash, USB disk ...)",
             button4_, kWide)
        ->setObjectName(QStringLiteral("Panel4"));
    QFrame* reinstallPanel =
        AddPanel(466, 90, "Reinstalace",
                 "Vyberte reinstalační balíček ze složky \"install\". Nastane-li během reinstalace "
                 "chyba, je nutné vše ručně obnovit ze zálohy!",
                 button1_, 305);
    reinstallPanel->setObjectName(QStringLiteral("Panel5"));

    // The list sits in the reinstall panel directly under the Reinstalovat button, which AddPanel
    // places at x 325, y 9.
    fileListBox2_ = new QListWidget(reinstallPanel);
    fileListBox2_->setObjectName(QStringLiteral("FileListBox2"));
    fileListBox2_->setGeometry(325, 40, 154, 35);
    fileListBox2_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every selection change reaches FileListBox2Change, except those made during
    // RereadPackageList, which blocks this signal while it refills the list.
    connect(fileListBox2_, &QListWidget::itemSelectionChanged, this, &TForm1::FileListBox2Change);

    // Keyboard order: updates, backup, reinstall (list before button), paths, structure.
    setTabOrder(button7_, button4_);
    setTabOrder(button4_, fileListBox2_);
    setTabOrder(fileListBox2_, button1_);
    setTabOrder(button1_, button2_);
    setTabOrder(button2_, button3_);

    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setGeometry(0, 565, kClientWidth, 19);
    statusBar1_->setSizeGripEnabled(false);

    connect(button1_, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(button3_, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(button4_, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(button7_, &QPushButton::clicked, this, &TForm1::Button7Click);

    trayIcon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/icon.png")), this);
    trayIcon_->setObjectName(QStringLiteral("TrayIcon"));
    trayIcon_->setToolTip(U("Hledání aktualizací"));
    // Only a double click restores the window; every other activation reason is ignored.
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) TrayIconDblClick();
            });

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // Every 3.5 s the timer rereads the package list, unless an operation has Busy set.
    timer1_->setInterval(3500);
    connect(timer1_, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

// Builds one operation panel at x 134 and the given top, holding a bold heading, a wrapped
// description and the button at the right. The description gets the panel height minus its top of
// 43 and a 4 px bottom gap; for Panel1, which is 86 high, that leaves 39 px.
QFrame* TForm1::AddPanel(int top, int height, const char* heading, const char* description,
                         QPushButton* button, int descriptionWidth) {
    QFrame* panel = BevelPanel(this, QString(), QRect(134, top, 493, height));

    auto* headingLabel = new QLabel(U(heading), panel);
    QFont bold = BaseFont();
    bold.setBold(true);
    headingLabel->setFont(bold);
    headingLabel->setGeometry(12, 10, 305, 16);

    auto* descriptionLabel = new QLabel(U(description), panel);
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setGeometry(12, 43, descriptionWidth, height - 43 - 4);

    // After reparenting, the panel owns the button and deletes it along with itself.
    button->setParent(panel);
    button->setGeometry(325, 9, 154, 25);
    return panel;
}

// Busy 1 keeps Timer1Timer idle until StartupStep clears it, and StartupPhase 1 lets the first
// paint queue that step.
void TForm1::FormCreate() {
    state_.Busy = 1;
    state_.StartupPhase = 1;
    state_.TrayMode = 0;
    std::string installDir = state_.StartDir + "/install";
    // The install folder is created on first run, so the package list always has a folder to read.
    if (!platform::DirectoryExists(installDir)) platform::CreateDirectory(installDir);
    RereadPackageList();
    timer1_->start();
}

void TForm1::SetDialogs(QDialog* form3, QDialog* form4) {
    form3_ = form3;
    form4_ = form4;
}

QPushButton* TForm1::Button(int number) const {
    // Maps the numbers used by ModeControls to the buttons. Any other number gives nullptr, which
    // SetButtonEnabled ignores.
    switch (number) {
        case 1: return button1_;
        case 2: return button2_;
        case 3: return button3_;
        case 4: return button4_;
        case 7: return button7_;
        default: return nullptr;
    }
}

std::string TForm1::StatusText() const { return statusBar1_->currentMessage().toStdString(); }

std::string TForm1::TrayHint() const { return trayIcon_->toolTip().toStdString(); }

template <typename Handler>
void TForm1::Guarded(Handler handler) {
    // Any std::exception, OperationError included, ends the handler and is shown with the
    // application name as the caption. Exceptions of other types still propagate to the caller.
    try {
        handler();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QCoreApplication::applicationName(), U(e.what()));
    }
}

void TForm1::Button1Click() {
    Guarded([this] { reinstall::Reinstall(wizard_); });
}

void TForm1::Button2Click() {
    Guarded([this] { firstinstall::ChangePaths(wizard_); });
}

void TForm1::Button3Click() {
    Guarded([this] { firstinstall::CreateStructure(wizard_); });
}

void TForm1::Button4Click() {
    Guarded([this] { Backup(wizard_); });
}

void TForm1::Button7Click() {
    Guarded([this] { updates::DownloadUpdates(wizard_); });
}

void TForm1::Timer1Timer() {
    // While Busy is 1, each tick does nothing. Otherwise it lets pending events run, refills the
    // list from StartDir/install and sets the current folder back to AppDir.
    if (state_.Busy == 1) return;
    ProcessMessages();
    RereadPackageList();
    platform::SetCurrentDir(state_.AppDir);
}

void TForm1::FileListBox2Change() {
    // Selecting a package stops the timer, so a later reread cannot wipe out the user's choice;
    // nothing in this window starts it again.
    if (!fileListBox2_->selectedItems().isEmpty()) timer1_->stop();
}

void TForm1::TrayIconDblClick() {
    // This only works in tray mode 1, where it shows the window again and hides the icon.
    if (state_.TrayMode != 1) return;
    SetMainWindowVisible(true);
    SetTrayIconVisible(false);
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FormPaint();
}

void TForm1::FormPaint() {
    // Modal windows may not run inside a paint, so the start-up step is queued
    // to run right after the first one; later paints do nothing.
    if (state_.StartupPhase == 1 && !startupQueued_) {
        // The flag stops paints that arrive before the queued step runs from queueing it a second
        // time.
        startupQueued_ = true;
        QMetaObject::invokeMethod(this, &TForm1::StartupStep, Qt::QueuedConnection);
    }
}

void TForm1::StartupStep() {
    // The step runs once, because StartupPhase becomes 2 inside it. If it throws before that
    // point, the phase stays 1, but startupQueued_ keeps it from being queued again.
    if (state_.StartupPhase != 1) return;
    Guarded([this] {
        state_.LocaleDecimalSeparator = platform::LocaleDecimalSeparator();
        state_.BrowserCommand = platform::BrowserCommand();
        state_.ShownHelpFiles.clear();
        state_.StartupPhase = 2;
        // Command-line handling comes last, after the decimal separator and browser command are
        // known, and it gets this window as its ModeControls.
        if (!args_.empty()) HandleCommandLine(wizard_, *this, args_);
    });
    // Busy is cleared after Guarded returns, even when the step failed, so the timer starts
    // refreshing either way.
    state_.Busy = 0;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose runs before the event is accepted, so the close-down works while the window still
    // exists.
    FormClose();
    event->accept();
    // A hidden main window that closes must still end the program.
    QCoreApplication::quit();
}

void TForm1::FormClose() {
    if (state_.StartupPhase == 0) timer1_->stop();
    Guarded([this] { CloseDown(wizard_); });
    trayIcon_->hide();
    // closed_ lets ShowDbSystemWindow tell that its modal run ended because the program is
    // closing.
    closed_ = true;
    // The selection window refuses every close but its own button: end its
    // modal run here, so that the program can end while it is open.
    if (form3_ != nullptr && form3_->isVisible()) form3_->done(QDialog::Rejected);
}

void TForm1::SetStatusText(const std::string& text) { statusBar1_->showMessage(U(text)); }

// Translates the message-box flags into a QMessageBox: the 0xF0 bits pick the icon and the 0x0F
// bits pick the buttons. For example, MB_ICONWARNING | MB_YESNOCANCEL (0x33) gives a warning box
// with Yes, No and Cancel, where Yes is the default and Escape means Cancel. Every other button
// code gets a single OK.
int TForm1::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox box(this);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(U(caption));
    box.setText(U(text));
    switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((flags & 0x0F) == MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    box.exec();
    // Any result that is not Yes, No or OK, Cancel included, is returned as IDCANCEL.
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Ok: return IDOK;
        default: return IDCANCEL;
    }
}

void TForm1::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The pause blocks the GUI thread, so no events, repaints or timer ticks run during it.
void TForm1::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

void TForm1::SetHourglass(bool on) {
    // Only a change of state touches the cursor stack, so repeated calls push or pop at most once.
    // hourglass_ also tells the destructor whether a cursor is still pushed.
    if (on == hourglass_) return;
    hourglass_ = on;
    if (on) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void TForm1::RereadPackageList() {
    // Signals are blocked so the refill and the cleared selection do not reach FileListBox2Change.
    // The list always ends up with nothing selected.
    QSignalBlocker block(fileListBox2_);
    fileListBox2_->clear();
    for (const std::string& name : ListPackages(state_.StartDir + "/install")) {
        // Names are decoded from file-system bytes here, and SelectedPackage encodes them back
        // with the matching call, so the bytes it returns name the listed file.
        fileListBox2_->addItem(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    fileListBox2_->setCurrentRow(-1);
    fileListBox2_->clearSelection();
}

std::string TForm1::SelectedPackage() {
    QList<QListWidgetItem*> selected = fileListBox2_->selectedItems();
    if (selected.isEmpty()) return "";
    return QFile::encodeName(selected.first()->text()).toStdString();
}

void TForm1::SetMainWindowVisible(bool visible) { setVisible(visible); }

void TForm1::SetTrayIconVisible(bool visible) {
    // The flag records the requested state for TrayIconShown.
    trayIconShown_ = visible;
    trayIcon_->setVisible(visible);
}

void TForm1::SetTrayHint(const std::string& hint) { trayIcon_->setToolTip(U(hint)); }

void TForm1::CloseMainWindow() { close(); }

void TForm1::SetButtonEnabled(int button, bool enabled) {
    if (QPushButton* b = Button(button)) b->setEnabled(enabled);
}

void TForm1::PressButton(int button) {
    switch (button) {
        case 1: Button1Click(); break;
        case 2: Button2Click(); break;
        case 3: Button3Click(); break;
        case 4: Button4Click(); break;
        case 7: Button7Click(); break;
        default: break;
    }
}

bool TForm1::ShowDbSystemWindow() {
    // Runs the selection dialog modally. It returns false when the window was closed during that
    // run, since FormClose ends the dialog and sets closed_; otherwise it returns true. With no
    // dialog set, it returns at once.
    if (form3_ != nullptr) form3_->exec();
    return !closed_;
}

void TForm1::ShowHelpWindow() {
    if (form4_ != nullptr) form4_->exec();
}

}  // namespace shell

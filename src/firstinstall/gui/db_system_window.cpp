/*
 * Builds the modal window for picking a database system and ties it to the wizard state. One radio
 * button and one description are laid out per DbSystems entry, and each radio's index in choices_
 * matches its entry's index. Systems that are not Selectable are disabled. The first showing hides
 * the main window, the help button opens the selected system's document while the window stays
 * open, and only "Pokračovat" closes it, storing the checked choice and showing the main window
 * again.
 */
#include "firstinstall/gui/db_system_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "firstinstall/db_systems.h"
#include "shell/gui/window_style.h"

namespace firstinstall {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The geometry of a radio button and of its description label, both relative to the panel, plus
// the description text in UTF-8.
struct ChoiceLayout {
    QRect Radio;
    QRect Description;
    const char* Text;
};

// Positions inside the panel, with each system's description.
const ChoiceLayout kLayout[] = {
    {{15, 16, 194, 17}, {33, 39, 405, 26},
     "MS JET je velice jednoduchý databázový nástroj. Windows jej obsahují standardně, nemusíte tedy "
     "nic instalovat."},
    {{15, 81, 138, 17}, {33, 104, 408, 52},
     "MS SQL 2005 je vysoce kvalitní, stabilní a robustní nástroj, který umožňuje i vzdálené připojení "
     "k databázi přes TCP/IP. Zvolíte-li MS SQL 2005, pak se předpokládá, že jej máte nainstalovaný, "
     "můžete se do něj přihlásit jako uživatel \"sa\", a že máte vytvořeno ODBC spojení pod názvem "
     "\"tarvolin\"."},
    {{15, 172, 138, 17}, {33, 195, 407, 65},
     "ORACLE je rovněž vysoce kvalitní, stabilní a robustní nástroj, který umožňuje vzdálené připojení "
     "k databázi. Oracle je však narozdíl od MS SQL celkem hodně náročný na pochopení i administraci. "
     "Pokud zvolíte tento databázový sestém, pak se předpokládá, že jej máte nainstalovaný, a že máte "
     "vytvořeno ODBC spojení pod názvem \"tarvolin\"."},
    // Wider than first laid out, so the free fonts keep the text on one line.
    {{15, 276, 138, 17}, {33, 299, 408, 13},
     "MySQL zatím není podporováno (z důvodu nekvalitního ODBC ovladače)."},
    {{15, 328, 113, 17}, {33, 351, 406, 52},
     "Firebird 2.0 je naprosto skvělá volba, pokud potřebujete i vzdálené připojení (přes TCP/IP) a "
     "nechcete obrovské nástroje typu MS SQL a Oracle. Pokud zvolíte Firebird, pak se předpokládá, že "
     "jej máte nainstalovaný, a že máte vytvořeno ODBC spojení pod názvem \"tarvolin\"."},
};

}  // namespace

TForm3::TForm3(shell::Wizard& wizard, QWidget* mainWindow)
    // No title-bar buttons and no system menu: "Pokračovat" is the only way out.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      wizard_(wizard),
      mainWindow_(mainWindow) {
    BuildWindow();
    MainWindowHidden = false;  // FormCreate
}

void TForm3::BuildWindow() {
    shell::ApplyWindowLook(this, QStringLiteral("Form3"), U("Tarvolín - Výběr databázového systému"),
                           591, 506);
    setModal(true);
    const QFont base = shell::BaseFont();

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(9, 9, 96, 488);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/strip.png")));

    auto* heading = shell::NavyBoldLabel(this, U("Zvolte si prosím databázový systém..."), 16);
    heading->setObjectName(QStringLiteral("Label6"));
    heading->setGeometry(117, 10, 340, 19);

    QFrame* panel = shell::BevelPanel(this, QStringLiteral("Panel1"), QRect(116, 40, 465, 424));

    auto* group = new QButtonGroup(this);
    QFont bold = base;
    bold.setBold(true);
    // choices_, DbSystems and kLayout each have five entries, so i indexes all three; the button
    // group id is i as well.
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        const DbSystem& system = DbSystems()[i];
        auto* radio = new QRadioButton(U(system.Caption), panel);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setGeometry(kLayout[i].Radio);
        radio->setFont(bold);
        radio->setEnabled(system.Selectable);
        group->addButton(radio, static_cast<int>(i));
        choices_[i] = radio;

        // Object names do not follow the index: the first entry's description is named "Label2"
        // and the second's "Label1".
        static const int kLabelNumbers[] = {2, 1, 3, 4, 5};
        auto* description = new QLabel(U(kLayout[i].Text), panel);
        description->setObjectName(QStringLiteral("Label%1").arg(kLabelNumbers[i]));
        description->setGeometry(kLayout[i].Description);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // JET starts checked, and since the button group is exclusive, one button stays checked from
    // then on.
    choices_[0]->setChecked(true);

    button2_ = new QPushButton(U("Nápověda k vybranému systému"), this);
    button2_->setObjectName(QStringLiteral("Button2"));
    button2_->setGeometry(116, 472, 197, 25);
    button2_->setAutoDefault(false);
    button1_ = new QPushButton(U("Pokračovat"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setGeometry(481, 472, 100, 25);
    connect(button1_, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &TForm3::Button2Click);

    // Keyboard order: continue, help, then the choices JET, MS SQL, Firebird, MySQL, Oracle.
    setTabOrder(button1_, button2_);
    setTabOrder(button2_, choices_[0]);
    setTabOrder(choices_[0], choices_[1]);
    setTabOrder(choices_[1], choices_[4]);
    // MySQL is disabled, so tabbing passes over it.
    setTabOrder(choices_[4], choices_[3]);
    setTabOrder(choices_[3], choices_[2]);
}

// Returns the index of the first checked button, or 0 when none is checked, which is also the JET
// default.
std::size_t TForm3::SelectedChoice() const {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i]->isChecked()) return i;
    }
    return 0;
}

void TForm3::Button1Click() {
    // closing_ is raised only around this close() call so that closeEvent can tell it from the
    // window manager's close. It is lowered afterwards, so any later system close is again
    // ignored.
    closing_ = true;
    close();
    closing_ = false;
}

// The window stays open, and the choice written here is written again by FormClose.
void TForm3::Button2Click() { OpenDbSystemHelp(wizard_, SelectedChoice()); }

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Only the first showing hides the main window; MainWindowHidden then stays true, so later
// showings leave it alone.
void TForm3::FormShow() {
    if (!MainWindowHidden) {
        MainWindowHidden = true;
        if (mainWindow_ != nullptr) mainWindow_->hide();
    }
}

void TForm3::closeEvent(QCloseEvent* event) {
    // Only "Pokračovat" closes the window; the window manager's close is ignored.
    if (!closing_) {
        event->ignore();
        return;
    }
    // The choice is stored before the dialog is accepted and hidden, so the wizard state already
    // holds it when the modal run ends.
    FormClose();
    setResult(QDialog::Accepted);
    event->accept();  // hiding the dialog ends its modal run
}

void TForm3::FormClose() {
    // SelectedChoice returns 0 to 4, so the at() lookup in StoreDbSystemChoice cannot throw here.
    StoreDbSystemChoice(wizard_.State, SelectedChoice());
    if (mainWindow_ != nullptr) mainWindow_->show();
}

// Not calling QDialog::reject means Escape neither hides the dialog nor ends its modal run.
void TForm3::reject() {}

}  // namespace firstinstall

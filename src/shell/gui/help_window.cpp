/*
 * Builds the modal help dialog that lists the command-line switches. The dialog has a fixed size
 * and holds a sunken panel and an OK button that accepts the dialog. The panel holds a read-only,
 * borderless text field filled from HelpLines. The field takes the button-face colour as its
 * background, so it reads as part of the panel rather than as an input box.
 */
#include "shell/gui/help_window.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "shell/gui/window_style.h"

namespace shell {

QStringList TForm4::HelpLines() {
    return {QStringLiteral("Parametry:"),
            QString(),
            QString::fromUtf8("-help, /help, -?, /?     nápověda"),
            QString::fromUtf8("-backup                     záloha před reinstalací"),
            QString::fromUtf8("-download                 stáhnutí aktualizací"),
            QString::fromUtf8("-install                       vytvoření datové struktury (pouze prvotní instalace!)"),
            QString(),
            QString()};
}

TForm4::TForm4(QWidget* parent)
    // A dialog border whose only title-bar button is the close box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    ApplyWindowLook(this, QStringLiteral("Form4"), QString::fromUtf8("Nápověda k tarvolin_install.exe"),
                    400, 152);
    setModal(true);
    // This colour is read before the text field exists and becomes the field's Base colour below,
    // which is the only reason the field does not show the usual white edit background.
    const QColor buttonFace = palette().color(QPalette::Button);
    QFrame* panel = BevelPanel(this, QStringLiteral("Panel1"), QRect(8, 8, 385, 101));

    auto* memo = new QPlainTextEdit(panel);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setGeometry(7, 7, 369, 89);
    memo->setFrameStyle(QFrame::NoFrame);
    memo->setReadOnly(true);
    // With both scroll bars off and the document margin set to zero, the text starts at the
    // field's corner and nothing is drawn around it inside the panel.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(0);
    memo->setPlainText(HelpLines().join(QLatin1Char('\n')));
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Base, buttonFace);
    memo->setPalette(memoPalette);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(296, 118, 97, 25);
    // As the default button, OK is also triggered by Enter, which accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace shell

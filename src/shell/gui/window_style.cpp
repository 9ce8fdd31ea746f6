/*
 * Provides the look the windows share: the base font, a fixed-size window centred on screen with a
 * button-face background, bold navy labels and sunken panels. Every widget made here is created
 * with the parent that will own it.
 */
#include "shell/gui/window_style.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace shell {

QFont BaseFont() {
    // Where Tahoma is missing, a condensed face keeps the texts within the
    // places they were laid out for.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    return font;
}

void ApplyWindowLook(QWidget* window, const QString& objectName, const QString& caption, int width,
                     int height) {
    window->setObjectName(objectName);
    window->setWindowTitle(caption);
    window->setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    window->setFixedSize(width, height);
    window->setFont(BaseFont());
    QPalette palette = window->palette();
    // The button colour becomes the window colour, and with autofill on it covers the whole client
    // area.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window is centred on the primary screen's available area: for 635 x 584 its top-left
        // corner lands 317 px left of and 292 px above the centre. Without a screen, the window
        // keeps its default position.
        window->move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
    }
}

QLabel* NavyBoldLabel(QWidget* parent, const QString& text, int pixelSize) {
    auto* label = new QLabel(text, parent);
    QFont font = BaseFont();
    font.setBold(true);
    // A size of 0 or less keeps the base 11 px.
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    return label;
}

QFrame* BevelPanel(QWidget* parent, const QString& objectName, const QRect& geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

}  // namespace shell

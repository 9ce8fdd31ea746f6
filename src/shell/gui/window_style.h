#pragma once

#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace shell {

// The look the wizard's windows share: Tahoma 11 px, a button-face
// background, a fixed client area centred on the desktop.
QFont BaseFont();
void ApplyWindowLook(QWidget* window, const QString& objectName, const QString& caption, int width,
                     int height);

// A bold navy label; pixelSize 0 keeps the base size.
QLabel* NavyBoldLabel(QWidget* parent, const QString& text, int pixelSize);

// A panel with a sunken bevel, as the windows' panels have.
QFrame* BevelPanel(QWidget* parent, const QString& objectName, const QRect& geometry);

}  // namespace shell

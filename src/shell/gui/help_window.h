#pragma once

#include <QDialog>

namespace shell {

// The list of command-line switches, shown modally for the help switches.
class TForm4 : public QDialog {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

    // The eight lines of the text field.
    static QStringList HelpLines();
};

}  // namespace shell

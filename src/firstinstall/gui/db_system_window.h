#pragma once

#include <QDialog>
#include <array>

#include "shell/wizard.h"

class QRadioButton;
class QPushButton;

namespace firstinstall {

// The database-system selection window. Only "Pokračovat" closes it; closing
// stores the choice and shows the main window again.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    TForm3(shell::Wizard& wizard, QWidget* mainWindow);

    QRadioButton* Choice(std::size_t index) const { return choices_.at(index); }
    std::size_t SelectedChoice() const;

    void FormShow();      // hides the main window the first time
    void FormClose();     // stores the choice, shows the main window
    void Button1Click();  // Pokračovat
    void Button2Click();  // Nápověda k vybranému systému

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;                        // Escape does not close it

private:
    void BuildWindow();

    shell::Wizard& wizard_;
    QWidget* mainWindow_;
    bool MainWindowHidden = false;  // the main window was hidden by the first showing
    bool closing_ = false;
    std::array<QRadioButton*, 5> choices_{};
    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
};

}  // namespace firstinstall

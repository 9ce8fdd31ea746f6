/*
 * Starts the Qt application and runs its event loop. It passes TForm1 the command-line arguments
 * after the program name, the executable's folder, the current folder and a launcher. It then
 * hands TForm3 and TForm4 to TForm1 through SetDialogs, attaches a TerminationSignal to TForm1 and
 * shows TForm1.
 */
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "firstinstall/gui/db_system_window.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/system_info.h"
#include "shell/gui/help_window.h"
#include "shell/gui/main_window.h"
#include "shell/gui/termination_signal.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvolin_install"));
    try {
        std::vector<std::string> args;
        const QStringList arguments = QCoreApplication::arguments();
        // Index 0 is the program itself, so args holds only what follows it.
        for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

        platform::PosixLauncher launcher;
        shell::TForm1 form1(platform::ExecutableDir(), platform::GetCurrentDir(), args, launcher);
        firstinstall::TForm3 form3(form1.Context(), &form1);
        shell::TForm4 form4;
        form1.SetDialogs(&form3, &form4);
        shell::TerminationSignal termination(&form1);
        form1.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    // The exit code is 0 whether the run ended normally or through an exception.
    return 0;
}

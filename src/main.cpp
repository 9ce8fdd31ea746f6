#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/system_info.h"
#include "shell/gui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvolin_install"));
    try {
        std::vector<std::string> args;
        const QStringList arguments = QCoreApplication::arguments();
        for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

        platform::PosixLauncher launcher;
        shell::TForm1 form1(platform::ExecutableDir(), platform::GetCurrentDir(), args, launcher);
        form1.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    return 0;
}

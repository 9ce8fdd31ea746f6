#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace shell {

// Turns SIGTERM and SIGINT into a close of the main window, so a session
// logout or a service manager ends the wizard the way the user would,
// close-down scripts included.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignal(QWidget* mainWindow);
    ~TerminationSignal() override;

private:
    QWidget* mainWindow_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace shell

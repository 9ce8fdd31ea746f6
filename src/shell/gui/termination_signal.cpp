/*
 * Uses a self-pipe: the signal handler writes one byte into a socket pair, and a socket notifier
 * on the read end wakes the GUI thread. The GUI thread then reads the byte and closes the main
 * window. The pair is a file-scope array shared by every instance, and the destructor restores
 * default signal handling and closes both ends.
 */
#include "shell/gui/termination_signal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace shell {
namespace {

int signalPipe[2] = {-1, -1};

// Only writes one byte: the rest happens on the GUI thread.
void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(QWidget* mainWindow) : mainWindow_(mainWindow) {
    // If the pair cannot be made, no handler is installed, and SIGTERM and SIGINT keep their
    // default effect.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    // The write end is made non-blocking so that a burst of signals filling the buffer cannot
    // block inside the handler.
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] ssize_t ignored = read(signalPipe[0], &byte, 1);
        mainWindow_->close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (signalPipe[0] >= 0) close(signalPipe[0]);
    if (signalPipe[1] >= 0) close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace shell

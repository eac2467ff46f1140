/*
 * Turns termination signals into a callback run from Qt's event loop. The handler writes a byte to
 * one end of a socket pair, and a notifier on the other end calls back. The write end sits in a
 * process-wide variable, so one instance at a time can be served.
 */
#include "platform/linux/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>

namespace melodane::linux_backend {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler reaches the program only through a file descriptor it can write to.
volatile std::sig_atomic_t signalFd =
    -1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void onSignal(int /*signal*/) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalFd, &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    int fds[2];
    // On failure notifier_ stays empty, and the destructor leaves the signal handlers alone.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
    read_ = UniqueFd(fds[0]);
    write_ = UniqueFd(fds[1]);
    signalFd = write_.get();
    notifier_.emplace(read_.get(), QSocketNotifier::Read);
    QObject::connect(&*notifier_, &QSocketNotifier::activated, [this] {
        char bytes[16];
        // Empties the non-blocking socket, so signals that arrive close together may share one
        // callback.
        while (::read(read_.get(), bytes, sizeof bytes) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    // Installed last, once the descriptor and notifier are ready.
    setHandler(melodane::linux_backend::onSignal);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    // Handlers go first, before the descriptor they write to.
    setHandler(SIG_DFL);
    signalFd = -1;
}

}  // namespace melodane::linux_backend

/*
 * Turns the end signals into a Qt signal through a pipe. The handler writes the signal number into
 * a nonblocking pipe, a QSocketNotifier wakes the event loop, and readPending() emits requested()
 * once per byte. The pipe ends are file-scope variables because a handler can reach nothing else,
 * which is why only one object may exist at a time.
 */
#include "desktop/endrequests.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int pipeRead = -1;
int pipeWrite = -1;

// Async-signal-safe: one write of one byte, errno kept for the code it interrupted.
extern "C" void noteSignal(int signalNumber) {
    const int saved = errno;
    const char byte = char(signalNumber);
    // The write end is nonblocking, so a full pipe drops the byte instead of blocking inside the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

} // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the defaults stay: the program still ends, only without clean-up
    pipeRead = fds[0];
    pipeWrite = fds[1];
    m_notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequests::readPending);
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

EndRequests::~EndRequests() {
    if (!m_notifier)
        return;
    // The defaults are restored before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    for (const int s : kSignals)
        ::signal(s, SIG_DFL);
    delete m_notifier;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void EndRequests::readPending() {
    char byte = 0;
    // The read end is nonblocking, so the loop drains every queued byte and stops when read fails
    // with EAGAIN. Two quick signals give two emissions.
    while (::read(pipeRead, &byte, 1) == 1)
        Q_EMIT requested(int(byte));
}

#include "ui_qt/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vardex {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// A peer that sends more than a request without its line end is no program of ours.
constexpr qsizetype kMaxRequestBytes = 64;
// Later starts are rare; a flood of connections must not grow without bound.
constexpr std::size_t kMaxConnections = 8;

QString defaultRuntimeDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    return QDir::tempPath();
}

QString absoluteConfigPath(const QString& configPath) {
    const QFileInfo info(configPath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// False when the path does not fit a socket address.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

// Waits for `events` on the descriptor until the deadline; false on time-out or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

QString instanceName(const QString& configPath) {
    const QByteArray hash = QCryptographicHash::hash(absoluteConfigPath(configPath).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return QStringLiteral("vardex-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString& configPath, QString runtimeDir)
    : m_socketPath(QDir(runtimeDir.isEmpty() ? defaultRuntimeDir() : runtimeDir)
                       .filePath(instanceName(configPath) + QStringLiteral(".sock"))),
      m_lock(m_socketPath.chopped(5) + QStringLiteral(".lock")) {
    // Only a lock whose program is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    stopListening();
}

bool SingleInstance::claim() {
    if (!m_lock.tryLock(0)) {
        return false;
    }
    // Without the socket the program still runs alone; only a later start cannot show it.
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        return true;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return true;
    }
    // A socket left behind by a program that crashed would make bind() fail; the lock says
    // that no program of ours uses it.
    ::unlink(address.sun_path);
    // Only the user may connect: the socket is made with no rights for anybody else.
    const mode_t previousMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(fd, static_cast<int>(kMaxConnections)) != 0) {
        ::close(fd);
        return true;
    }
    m_listenFd = fd;
    m_listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this,
            &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (m_connections.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        Connection& connection = m_connections[fd];
        connection.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection.notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { readRequest(fd); });
    }
}

void SingleInstance::readRequest(int fd) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    QByteArray& received = it->second.received;
    char buffer[kMaxRequestBytes];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            if (received.contains('\n') || received.size() > kMaxRequestBytes) {
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // the rest of the line comes later
        }
        break;  // the peer hung up or the socket failed
    }
    const bool asked = received.startsWith(kShowRequest);
    // Hanging up tells the asking program that the request was taken. This runs inside the
    // connection's own notifier, which must outlive its signal.
    closeConnection(fd, /*fromItsNotifier=*/true);
    if (asked) {
        emit showRequested();
    }
}

void SingleInstance::closeConnection(int fd, bool fromItsNotifier) {
    const auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    it->second.notifier->setEnabled(false);
    if (fromItsNotifier) {
        it->second.notifier.release()->deleteLater();
    }
    m_connections.erase(it);
    ::close(fd);
}

void SingleInstance::stopListening() {
    while (!m_connections.empty()) {
        closeConnection(m_connections.begin()->first, /*fromItsNotifier=*/false);
    }
    if (m_listenFd >= 0) {
        m_listenNotifier.reset();
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

bool SingleInstance::askToShow(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        return false;
    }
    // The other program may hold the lock but not listen yet: it has only just started.
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The request is far smaller than the socket's buffer: one write takes it whole.
            bool taken =
                ::send(fd, kShowRequest.constData(), static_cast<std::size_t>(kShowRequest.size()),
                       MSG_NOSIGNAL) == kShowRequest.size();
            // The other side hangs up once it has read the request.
            char byte;
            taken = taken && waitFor(fd, POLLIN, deadline) && ::read(fd, &byte, 1) == 0;
            ::close(fd);
            return taken;
        }
        ::close(fd);
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

}  // namespace vardex

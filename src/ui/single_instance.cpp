#include "ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace vardex {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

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

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    if (!m_lock.tryLock(0)) {
        return false;
    }
    // A socket left behind by a program that crashed would make listen() fail.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // Without the socket the program still runs alone; only a later start cannot show it.
    m_server->listen(m_socketPath);
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray request = socket->readLine();
            socket->disconnectFromServer();
            if (request == kShowRequest) {
                emit showRequested();
            }
        });
    }
}

bool SingleInstance::askToShow(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The other program may hold the lock but not listen yet: it has only just started.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(kShowRequest);
            if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
                return false;
            }
            // The other side hangs up once it has read the request.
            return socket.state() == QLocalSocket::UnconnectedState ||
                   socket.waitForDisconnected(static_cast<int>(deadline.remainingTime()));
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
}

}  // namespace vardex

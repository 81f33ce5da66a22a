#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QSocketNotifier;

namespace vardex {

// One running program per configuration file: two programs on the same file would run every
// rule twice and overwrite each other's saves. The first start holds a lock file and listens on
// a local socket, both named after the file's path; a later start asks it to show its window.
// Plain Unix-domain sockets serve for this one line of talk, so the program needs no network
// library.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `configPath` need not exist yet; relative paths are taken from the working directory.
    // `runtimeDir` is where the lock and the socket live (by default $XDG_RUNTIME_DIR, else the
    // temporary folder).
    explicit SingleInstance(const QString& configPath, QString runtimeDir = {});
    ~SingleInstance() override;

    // True when no other program holds this configuration file; this one then holds it and
    // answers later starts until it ends.
    bool claim();
    // Asks the program that holds the file to show its window. True when it took the request.
    bool askToShow(int timeoutMs = 5000);

    const QString& socketPath() const { return m_socketPath; }

signals:
    void showRequested();

private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray received;
    };

    void acceptConnections();
    void readRequest(int fd);
    void closeConnection(int fd, bool fromItsNotifier);
    void stopListening();

    QString m_socketPath;
    QLockFile m_lock;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, Connection> m_connections;
};

// The name both files share: the user, and a hash of the configuration file's absolute path.
QString instanceName(const QString& configPath);

}  // namespace vardex

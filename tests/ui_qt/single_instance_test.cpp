#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <future>

#include "ui_qt/single_instance.h"

namespace vardex {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir folder;

    QString config(const char* name = "config") const { return folder.filePath(name); }

    // The question blocks until answered, and the answer needs this thread's event loop.
    static bool askFromAnotherThread(SingleInstance& asker, SingleInstance& first) {
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        auto answer = std::async(std::launch::async, [&] { return asker.askToShow(5000); });
        const bool signalled = shown.wait(5000);
        return answer.get() && signalled && shown.count() == 1;
    }
};

TEST_F(SingleInstanceTest, OneProgramPerConfigurationFile) {
    SingleInstance first(config(), runtime.path());
    ASSERT_TRUE(first.claim());
    SingleInstance second(config(), runtime.path());
    EXPECT_FALSE(second.claim());
    // The same file by another spelling is the same file.
    SingleInstance third(folder.path() + "/./config", runtime.path());
    EXPECT_FALSE(third.claim());
    SingleInstance elsewhere(config("other.config"), runtime.path());
    EXPECT_TRUE(elsewhere.claim());
}

TEST_F(SingleInstanceTest, LaterStartAsksTheFirstToShowItsWindow) {
    SingleInstance first(config(), runtime.path());
    ASSERT_TRUE(first.claim());
    SingleInstance second(config(), runtime.path());
    ASSERT_FALSE(second.claim());
    EXPECT_TRUE(askFromAnotherThread(second, first));
}

TEST_F(SingleInstanceTest, TheClaimEndsWithTheProgram) {
    {
        SingleInstance first(config(), runtime.path());
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(config(), runtime.path());
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, SocketLeftBehindByACrashDoesNotBlockTheNextStart) {
    const QString socketPath = SingleInstance(config(), runtime.path()).socketPath();
    QFile stray(socketPath);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    SingleInstance first(config(), runtime.path());
    ASSERT_TRUE(first.claim());
    SingleInstance second(config(), runtime.path());
    EXPECT_TRUE(askFromAnotherThread(second, first));
}

// Whatever else connects to the socket (a stray client, a peer that hangs up at once or sends
// something else) neither shows the window nor keeps a later start from being heard.
TEST_F(SingleInstanceTest, OnlyTheShowRequestShowsTheWindow) {
    SingleInstance first(config(), runtime.path());
    ASSERT_TRUE(first.claim());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may connect";

    QSignalSpy shown(&first, &SingleInstance::showRequested);
    for (const QByteArray& sent : {QByteArray(), QByteArray("hello\n"), QByteArray(200, 'x')}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.socketPath());
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!sent.isEmpty()) {
            ASSERT_EQ(::write(fd, sent.constData(), static_cast<std::size_t>(sent.size())),
                      sent.size());
        }
        ::close(fd);
    }
    EXPECT_FALSE(shown.wait(300));

    SingleInstance second(config(), runtime.path());
    EXPECT_TRUE(askFromAnotherThread(second, first));
}

TEST_F(SingleInstanceTest, AskingWhenNobodyAnswersFails) {
    SingleInstance lonely(config(), runtime.path());
    EXPECT_FALSE(lonely.askToShow(200));
}

}  // namespace
}  // namespace vardex

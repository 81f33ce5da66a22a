#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>

#include "ui/single_instance.h"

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

TEST_F(SingleInstanceTest, AskingWhenNobodyAnswersFails) {
    SingleInstance lonely(config(), runtime.path());
    EXPECT_FALSE(lonely.askToShow(200));
}

}  // namespace
}  // namespace vardex

#include "platform/single_instance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "child_process_win.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using namespace std::chrono_literals;
using testing::utf8Of;

class SingleInstanceTest : public ::testing::Test {
protected:
    testing::TempFolder folder{"vardex-single"};
    // A channel folder of the test's own, so that runs of the test never meet.
    std::string channel = utf8Of(folder.path());
    std::string config = utf8Of(folder / "vardex.config");
};

TEST_F(SingleInstanceTest, OneClaimPerConfigurationFile) {
    SingleInstance first(config, channel);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.claim()) << "claiming again keeps the claim";

    // The same file by other spellings: letter case, a relative path, a detour.
    wchar_t current[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ::SetCurrentDirectoryW(folder.path().c_str());
    for (const std::string& same :
         {config, std::string("VARDEX.CONFIG"), std::string(".\\sub\\..\\vardex.config"),
          utf8Of(folder.path()) + "/vardex.config"}) {
        SingleInstance second(same, channel);
        EXPECT_FALSE(second.claim()) << same;
    }
    ::SetCurrentDirectoryW(current);

    SingleInstance other(utf8Of(folder / "other.config"), channel);
    EXPECT_TRUE(other.claim());
}

TEST_F(SingleInstanceTest, TheClaimGoesWithItsHolder) {
    {
        SingleInstance first(config, channel);
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(config, channel);
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, ALaterStartAsksAndGetsTheAnswer) {
    SingleInstance first(config, channel);
    ASSERT_TRUE(first.claim());
    std::vector<std::string> requests;
    std::mutex mutex;
    first.serve([&](std::string request, SingleInstance::Reply reply) {
        {
            const std::lock_guard lock(mutex);
            requests.push_back(request);
        }
        if (request == "late") {
            // Answered from another thread, as the program's own thread would.
            std::thread([reply] {
                std::this_thread::sleep_for(200ms);
                reply("answered late");
            }).detach();
        } else if (request == "long") {
            reply(std::string(100000, 'z'));
        } else if (request != "never") {
            reply("shown: " + request);
        }
    });

    SingleInstance second(config, channel);
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.ask(kShowRequest), "shown: show");
    EXPECT_EQ(second.ask("late"), "answered late");
    const auto longAnswer = second.ask("long");
    ASSERT_TRUE(longAnswer);
    EXPECT_EQ(longAnswer->size(), 100000u);
    EXPECT_TRUE(*longAnswer == std::string(100000, 'z'));
    EXPECT_EQ(second.ask("中文"), "shown: 中文");
    // A request nobody answers is given up, and the channel goes on serving.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.ask("never", 1s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(second.ask(kShowRequest), "shown: show");

    // Several later starts at once are each answered.
    std::vector<std::future<std::optional<std::string>>> asks;
    for (int i = 0; i < 4; ++i) {
        asks.push_back(std::async(std::launch::async, [&, i] {
            SingleInstance later(config, channel);
            return later.ask("n" + std::to_string(i));
        }));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(asks[i].get(), "shown: n" + std::to_string(i));
    }
}

TEST_F(SingleInstanceTest, AskingWithoutAHolderGivesNoAnswer) {
    SingleInstance alone(config, channel);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(alone.ask(kShowRequest, 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(SingleInstanceTest, AnotherProgramsClaimHoldsUntilItIsKilled) {
    // The helper uses the default channel: the file's own name.
    const std::string file =
        utf8Of(folder / ("killed" + std::to_string(std::random_device{}()) + ".config"));
    const fs::path output = folder / "claimer.txt";
    testing::ChildProcess holder;
    ASSERT_TRUE(holder.start(testing::testProgram(L"vardex_test_claimer.exe"),
                             "claimer \"" + file + "\"", output));
    ASSERT_TRUE(testing::waitFor([&] {
        return testing::readFile(output).find("claimed") != std::string::npos;
    })) << testing::readFile(output);

    SingleInstance second(file);
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.ask(kShowRequest), "held: show");

    holder.terminate();
    SingleInstance next(file);
    EXPECT_TRUE(next.claim()) << "a killed program leaves no claim behind";
}

}  // namespace
}  // namespace vardex

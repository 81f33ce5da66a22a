// The claim on the rules and the channel to the program that holds it, as other starts and other
// users meet them.
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <grp.h>

#include <cstring>
#include <thread>

#include "e2e_fixture.h"

namespace vardex::testing {
namespace {

// The claim's and the channel's files below `folder`, as paths relative to it.
std::vector<fs::path> channelFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("vardex-") && (name.ends_with(".lock") || name.ends_with(".sock"))) {
            files.push_back(fs::relative(it->path(), folder));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A connection to the Unix socket at `path`; -1 when none can be made.
int connectTo(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end closed the connection within `limit`.
bool closedByPeer(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && ::recv(fd, &byte, 1, 0) == 0;
}

TEST_F(EndToEnd, PeersThatSayNothingAreDroppedAndNeverKeepALaterStartOut) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::vector<fs::path> files;
    ASSERT_TRUE(waitFor([&] { return (files = channelFiles(dir.path())).size() == 2; }, 10000ms))
        << readFile(dir / "vardex.log");
    const fs::path socket = dir / files[1];
    ASSERT_EQ(socket.extension(), ".sock");

    // Far more idle connections than any program keeps waiting.
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(socket);
        if (fd >= 0) {
            idle.push_back(fd);
        }
    }
    EXPECT_GE(idle.size(), 8u);
    // A later start still gets through, at once, and the first program runs on.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(runToEnd({}, true, dir / "second.log"), 0) << readFile(dir / "second.log");
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    // Each idle peer is dropped about a second after it connected.
    for (const int fd : idle) {
        EXPECT_TRUE(closedByPeer(fd, 3000ms));
        ::close(fd);
    }
}

TEST_F(EndToEnd, WhatAnotherUserPutsWhereTheClaimGoesNeitherStopsNorHearsAStart) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as two other users needs root";
    }
    // Without a runtime folder the claim goes below the temporary folder, where every user may
    // create files. Another user who puts a claim and a listening channel where the program's
    // would be must neither keep the program from running nor receive its requests.
    constexpr uid_t kUser = 65534;
    constexpr uid_t kOther = 4242;
    const fs::path temporary = dir / "tmp";
    fs::create_directory(temporary);
    fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0);
    }
    fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(temporary.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kUser, kUser), 0);
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    std::vector<std::string> env;
    for (const std::string& entry : environment()) {
        if (!entry.starts_with("XDG_RUNTIME_DIR=")) {
            env.push_back(entry);
        }
    }
    env.push_back("TMPDIR=" + temporary.string());
    writeConfig(TaskTable{}, 5000);
    ASSERT_EQ(::chown(configPath.c_str(), kUser, kUser), 0);

    // Where this user's claim and channel go.
    std::vector<fs::path> files;
    {
        Child first;
        ASSERT_TRUE(first.spawnAs(kUser, exe, {"-autorun"}, env, dir / "first.log"));
        ASSERT_TRUE(waitFor([&] { return (files = channelFiles(temporary)).size() == 2; }, 10000ms))
            << readFile(dir / "first.log");
        kill(first.pid(), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return first.ended(); }));
    }
    for (const auto& entry : fs::directory_iterator(temporary)) {
        fs::remove_all(entry.path());
    }

    // The other user's claim and channel, by a process of that user that listens and tells
    // through a pipe whatever it is sent.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t planter = ::fork();
    if (planter == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0) {
            ::_exit(1);
        }
        ::umask(0);
        int listener = -1;
        for (const fs::path& file : files) {
            std::error_code error;
            fs::create_directories((temporary / file).parent_path(), error);
            if (file.extension() == ".lock") {
                writeFile(temporary / file, std::to_string(::getpid()) + "\nvardex\n");
                continue;
            }
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, (temporary / file).c_str(), sizeof address.sun_path - 1);
            if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                    0 ||
                ::listen(listener, 16) != 0) {
                ::_exit(2);
            }
        }
        [[maybe_unused]] const ssize_t ready = ::write(report[1], "+", 1);
        for (;;) {
            const int peer = ::accept(listener, nullptr, nullptr);
            char buffer[256];
            const ssize_t n = peer >= 0 ? ::recv(peer, buffer, sizeof buffer, 0) : 0;
            if (n > 0) {
                [[maybe_unused]] const ssize_t told = ::write(report[1], buffer, n);
            }
        }
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1) << "the other user's channel is not there";
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);

    // A hidden start runs (it does not take the other user's claim for its own), and a plain
    // start tells the other user's channel nothing.
    Child hidden;
    ASSERT_TRUE(hidden.spawnAs(kUser, exe, {"-autorun"}, env, dir / "hidden.log"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(hidden.ended()) << readFile(dir / "hidden.log");
    hidden.stop();
    Child plain;
    ASSERT_TRUE(plain.spawnAs(kUser, exe, {}, env, dir / "plain.log"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(plain.ended()) << readFile(dir / "plain.log");
    plain.stop();
    char heard[256];
    EXPECT_LE(::read(report[0], heard, sizeof heard), 0)
        << "the other user's channel heard a start";

    kill(planter, SIGKILL);
    waitpid(planter, nullptr, 0);
    ::close(report[0]);
}

}  // namespace
}  // namespace vardex::testing

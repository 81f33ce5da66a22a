// The program vardex without any window: it loads the rules and runs them on the configured
// period until it is ended.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/forms.h"
#include "app/main_view.h"
#include "app/status_report.h"
#include "app/user_messages.h"
#include "core/config_file.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "platform/termination.h"

namespace {

using namespace vardex;

// Nobody sees a message box here: messages go to standard error, and a question (which no
// command of this program asks) is answered Cancel.
class ConsoleMessages final : public UserMessages {
public:
    void info(std::string_view text) override {
        std::fprintf(stderr, "vardex: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    bool confirm(std::string_view, DefaultButton) override { return false; }
};

// The interface of a program without a window: only the timers and posted work are real.
class ConsoleView final : public WindowlessView {
public:
    using Clock = std::chrono::steady_clock;

    void setTimerPeriod(std::int32_t milliseconds) override {
        m_period = std::chrono::milliseconds(milliseconds);
    }
    // Called from within run(), while its loop does not hold the lock.
    void setWakeTimer(std::int32_t milliseconds) override {
        const std::lock_guard lock(m_mutex);
        m_wakeAt.reset();
        if (milliseconds >= 0) {
            m_wakeAt = Clock::now() + std::chrono::milliseconds(milliseconds);
        }
    }
    // The rest is a window's. The history is kept all the same: `vardex --status` shows it.

    // Runs `work` on the thread of run(); callable from any thread.
    void post(std::function<void()> work) override {
        {
            const std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(work));
        }
        m_wake.notify_one();
    }

    // Ends run() once the work posted before has been done; callable from any thread.
    void quit() {
        post([this] { m_quit = true; });
    }

    // The timer "时钟1": a tick every period until quit, with posted work and the wake-ups
    // between ticks run in between. Ticks missed while a long cycle ran are skipped, not made up.
    void run(Application& app) {
        auto next = Clock::now() + m_period;
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            const auto until = m_wakeAt ? std::min(next, *m_wakeAt) : next;
            m_wake.wait_until(lock, until, [this] { return !m_posted.empty(); });
            while (!m_posted.empty()) {
                const std::function<void()> work = std::move(m_posted.front());
                m_posted.pop_front();
                lock.unlock();
                work();
                lock.lock();
            }
            const auto now = Clock::now();
            if (!m_quit && m_wakeAt && now >= *m_wakeAt) {
                m_wakeAt.reset();
                lock.unlock();
                app.wakeUp();
                lock.lock();
            }
            if (m_quit || now < next) {
                continue;
            }
            lock.unlock();
            app.timerTick();
            lock.lock();
            next += m_period;
            if (next < Clock::now()) {
                next = Clock::now() + m_period;
            }
        }
    }

private:
    std::chrono::milliseconds m_period{forms::kDesignedTimerPeriodMs};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
    std::optional<Clock::time_point> m_wakeAt;
    bool m_quit = false;  // touched on the thread of run() only
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = readCommandLine(arguments);
    if (const std::optional<int> status = answerWithoutRunning(commandLine)) {
        return *status;
    }

    const std::string exePath = executablePath();
    enterProgramFolder(exePath);
    ConfigFile config = ConfigFile::forExecutable(exePath);
    ConsoleView view;
    // A request to end (the session's end, Ctrl+C) ends the loop below; the program then ends as
    // it would after a close, leaving nothing behind.
    const TerminationRequests termination([&view] { view.quit(); });
    // The rules of one file never run twice. The program that runs them has no window to show.
    auto instance = std::make_unique<SingleInstance>(config.path());
    if (!instance->claim()) {
        std::fprintf(stderr, "vardex: already running for %s\n", config.path().c_str());
        return 0;
    }
    ConsoleMessages messages;
    Application application(ApplicationParts{std::move(config), messages});
    application.setView(view);
    instance->serve([&view, &application](std::string request, SingleInstance::Reply reply) {
        view.post([&application, request = std::move(request), reply = std::move(reply)] {
            reply(application.answerRequest(request));
        });
    });
    std::fprintf(stderr, "%s\n", noWindowNotice(application.config().path()).c_str());
    application.startUp(commandLine.startHidden);
    view.run(application);
    // The process events and the channel stop before the loop they post to goes.
    application.shutDown();
    instance.reset();
    return 0;
}

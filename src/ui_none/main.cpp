// The program vardex without any window: it loads the rules and runs them on the configured
// period until it is ended.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/forms.h"
#include "app/main_view.h"
#include "app/user_messages.h"
#include "core/config_file.h"
#include "platform/files.h"

namespace {

using namespace vardex;

// Nobody sees a message box here: messages go to standard error, and a question (which no
// command of this program asks) is answered Cancel.
class ConsoleMessages final : public UserMessages {
public:
    void info(std::string_view text) override {
        std::fprintf(stderr, "vardex: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    bool confirm(std::string_view) override { return false; }
};

// The interface of a program without a window: only the timer is real.
class ConsoleView final : public MainView {
public:
    void setTimerPeriod(std::int32_t milliseconds) override {
        m_period = std::chrono::milliseconds(milliseconds);
    }
    void refreshTaskList() override {}
    void installTrayIcon() override {}
    void removeTrayIcon() override {}
    void setLogonChecked(bool) override {}
    bool isWindowShown() const override { return false; }
    void showWindow() override {}
    void hideWindow() override {}
    void showTaskEditor(TaskEditorModel&) override {}
    void showSettingsWindow(SettingsModel&) override {}

    // The timer "时钟1": a tick every period until the program is ended. Ticks missed while a
    // long cycle ran are skipped, not made up.
    [[noreturn]] void run(Application& app) {
        auto next = std::chrono::steady_clock::now() + m_period;
        for (;;) {
            std::this_thread::sleep_until(next);
            app.timerTick();
            next += m_period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now) {
                next = now + m_period;
            }
        }
    }

private:
    std::chrono::milliseconds m_period{forms::kDesignedTimerPeriodMs};
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = readCommandLine(arguments);
    if (commandLine.request == CommandLine::Request::Help) {
        std::fputs(usageText("vardex").c_str(), stdout);
        return 0;
    }
    if (commandLine.request == CommandLine::Request::Version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }

    const std::string exePath = executablePath();
    enterProgramFolder(exePath);
    ConsoleMessages messages;
    Application application(ApplicationParts{ConfigFile::forExecutable(exePath), messages});
    ConsoleView view;
    application.setView(view);
    std::fprintf(stderr, "%s\n", noWindowNotice(application.config().path()).c_str());
    application.startUp(commandLine.startHidden);
    view.run(application);
}

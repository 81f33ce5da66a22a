// The program vardex with its native Windows interface: the main window over the application.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/status_report.h"
#include "core/config_file.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "platform/termination.h"
#include "ui_win32/form_controls.h"
#include "ui_win32/main_window.h"
#include "ui_win32/message_boxes.h"
#include "ui_win32/message_loop.h"
#include "ui_win32/parent_console.h"

namespace {

// The arguments after the program's own path, as UTF-8.
std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words != nullptr && i < count; ++i) {
        arguments.push_back(vardex::win32::utf8Of(words[i]));
    }
    LocalFree(words);
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace vardex;

    const CommandLine commandLine = readCommandLine(commandLineArguments());
    if (commandLine.request != CommandLine::Request::Run) {
        win32::printToParentConsole();
    }
    if (const std::optional<int> status = answerWithoutRunning(commandLine)) {
        return *status;
    }
    const std::string exePath = executablePath();
    enterProgramFolder(exePath);
    ConfigFile config = ConfigFile::forExecutable(exePath);

    auto single = std::make_unique<SingleInstance>(config.path());
    if (!single->claim()) {
        // Another program runs these rules: it shows its window unless this start was a hidden
        // one (the logon task), which has nothing to show.
        if (!commandLine.startHidden && !single->ask(kShowRequest)) {
            std::fprintf(stderr, "vardex: already running for %s, but it does not answer\n",
                         config.path().c_str());
            return 1;
        }
        return 0;
    }

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&controls);

    win32::MessageBoxes messages;
    Application application(ApplicationParts{std::move(config), messages});
    win32::MainWindow window(application, instance);
    if (window.handle() == nullptr) {
        return 1;
    }
    application.setView(window);
    // Later starts' requests arrive on the channel's thread; the application answers them on
    // the window's.
    single->serve([&window, &application](std::string request, SingleInstance::Reply reply) {
        window.post([&application, request = std::move(request), reply = std::move(reply)] {
            reply(application.answerRequest(request));
        });
    });
    // A request to end (the console's Ctrl+C or close, the session's end) ends the program as a
    // confirmed close does.
    const TerminationRequests termination(
        [&window] { window.post([&window] { window.closeWithoutAsking(); }); });

    application.startUp(commandLine.startHidden);
    MSG message{};
    while (win32::pumpOneMessage(message)) {
    }
    // The process events and the channel stop before the window they post to goes. Nothing is
    // saved at the end: every change was saved when it was made.
    application.shutDown();
    single.reset();
    return static_cast<int>(message.wParam);
}

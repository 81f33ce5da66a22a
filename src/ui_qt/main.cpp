// The program vardex with its Qt interface: the main window over the application.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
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
#include "ui_qt/main_window.h"
#include "ui_qt/message_boxes.h"

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Another program holds the configuration file: it shows its window unless this start was a
// hidden one (the logon entry), which has nothing to show. The exit status of this start.
int handOverToRunningProgram(vardex::SingleInstance& instance, bool startHidden,
                             const std::string& configPath) {
    if (!startHidden && !instance.ask(vardex::kShowRequest)) {
        std::fprintf(stderr, "vardex: already running for %s, but it does not answer\n",
                     configPath.c_str());
        return 1;
    }
    return 0;
}

// Later starts' requests arrive on the channel's thread; the application answers them on the
// window's thread.
void answerLaterStarts(vardex::SingleInstance& instance, vardex::MainWindow& window,
                       vardex::Application& application) {
    instance.serve(
        [&window, &application](std::string request, vardex::SingleInstance::Reply reply) {
            QMetaObject::invokeMethod(
                &window,
                [&application, request = std::move(request), reply = std::move(reply)] {
                    reply(application.answerRequest(request));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vardex;

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = readCommandLine(arguments);
    if (const std::optional<int> status = answerWithoutRunning(commandLine)) {
        return *status;
    }

    bool startHidden = commandLine.startHidden;
    // Qt takes its own options out of this list; it must outlive the application object.
    std::vector<char*> qtArguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreenPlatform[] = "offscreen";
    if (needsOffscreenPlatform(environmentValue, arguments)) {
        // Monitoring needs no screen; only the window does. An option rather than the
        // environment, which the programs that the rules start would inherit.
        qtArguments.push_back(platformOption);
        qtArguments.push_back(offscreenPlatform);
        std::fprintf(stderr, "%s\n", kNoDisplayNotice);
        startHidden = true;
    }
    int qtArgumentCount = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);

    QApplication qtApplication(qtArgumentCount, qtArguments.data());
    // The program ends when the user confirms closing the main window, not when a message box
    // closes while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // The session's end (and Ctrl+C, and a lost terminal) ends the event loop as a confirmed
    // close does, so that everything below is taken down in order. exit(), not quit(): quit()
    // first asks every shown window to close, and the main window answers with its question.
    const TerminationRequests termination([&qtApplication] {
        QMetaObject::invokeMethod(
            &qtApplication, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    const std::string exePath = executablePath();
    enterProgramFolder(exePath);

    ConfigFile config = ConfigFile::forExecutable(exePath);
    auto instance = std::make_unique<SingleInstance>(config.path());
    if (!instance->claim()) {
        return handOverToRunningProgram(*instance, startHidden, config.path());
    }

    QtMessageBoxes messages;
    Application application(ApplicationParts{std::move(config), messages});
    MainWindow window(application);
    application.setView(window);
    answerLaterStarts(*instance, window, application);
    QObject::connect(&window, &MainWindow::closeConfirmed, &qtApplication, &QCoreApplication::quit);

    application.startUp(startHidden);
    const int status = QApplication::exec();
    window.removeTrayIcon();
    // The process events and the channel stop before the window they post to goes. Nothing is
    // saved at the end: every change was saved when it was made.
    application.shutDown();
    instance.reset();
    return status;
}

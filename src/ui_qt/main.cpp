// The program vardex: the main window over the task table, the monitoring engine and the
// configuration file (beside the executable, or in the user's configuration folder).

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/config_file.h"
#include "core/task.h"
#include "monitor/engine.h"
#include "system/logon_task.h"
#include "ui_qt/main_window.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/single_instance.h"
#include "ui_qt/task_editor_opener.h"

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vardex;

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

    QApplication app(qtArgumentCount, qtArguments.data());
    // The program ends when the user confirms closing the main window, not when a message box
    // closes while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string exePath = QCoreApplication::applicationFilePath().toStdString();
    // Started programs and a configuration path without a folder resolve against it.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    ConfigFile config = ConfigFile::forExecutable(exePath);
    SingleInstance instance(QString::fromStdString(config.path()));
    if (!instance.claim()) {
        // A hidden start (the logon entry) has nothing to show.
        if (!startHidden && !instance.askToShow()) {
            std::fprintf(stderr, "vardex: already running for %s, but it does not answer\n",
                         config.path().c_str());
            return 1;
        }
        return 0;
    }

    TaskTable table;
    std::int32_t interval = 0;
    const auto saveConfig = [&] { config.saveConfig(table, interval); };
    table.setSaveHook(saveConfig);
    MonitorEngine engine(table);
    QtMessageBoxes messages;
    LogonTaskSwitch logon(createSystemLogonBackend());

    MainWindow window(
        MainWindowServices{table, interval, engine.cycle, messages, logon, saveConfig});
    engine.cycle.setHost(&window);
    // The editor stores with saving and asks the window for the list; drop-downs share the
    // engine's process snapshot.
    TaskEditorOpener editorOpener(TaskEditorServices{table, engine.lookup, engine.platform(),
                                                     messages, [&] { window.refreshTaskList(); }});
    window.setTaskEditorOpener(
        [&editorOpener](std::int32_t taskId) { editorOpener.openTaskEditor(taskId); });
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainWindow::bringToFront);
    QObject::connect(&window, &MainWindow::closeConfirmed, &app, &QCoreApplication::quit);

    window.startUp(startHidden, [&](const std::function<void(std::int32_t)>& onInterval) {
        startupLoad(config, table, interval, onInterval, [&] { window.refreshTaskList(); });
    });
    if (!startHidden) {
        window.show();
    }
    const int status = QApplication::exec();
    engine.cycle.setHost(nullptr);
    // Nothing is saved here: every change was saved when it was made.
    return status;
}

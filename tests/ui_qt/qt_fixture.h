#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/config_file.h"
#include "support/fake_event_source.h"
#include "support/fake_logon_backend.h"
#include "support/fake_process_platform.h"
#include "support/fake_user_messages.h"
#include "support/settable_clock.h"
#include "support/task_builders.h"
#include "support/temp_folder.h"
#include "ui_qt/main_window.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vardex::testing {

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// The application over a fake process table and a logon registration in memory, with recorded
// messages, its configuration file in a folder of its own, and the Qt main window as its view.
class MainWindowFixture : public ::testing::Test {
protected:
    void writeConfig(const std::vector<Task>& tasks, std::int32_t interval = 5000) {
        TaskTable table;
        for (const Task& task : tasks) {
            table.append(task);
        }
        ASSERT_TRUE(ConfigFile(configPath).saveConfig(table, interval));
    }

    // The program as main() wires it, started; the file is then removed, so that any save
    // shows. Once per test.
    MainWindow& start(bool hidden = false) {
        app = std::make_unique<Application>(
            ApplicationParts{ConfigFile(configPath), messages, std::move(ownPlatform),
                             std::move(ownClock), std::move(ownLogon), events.factory()});
        window = std::make_unique<MainWindow>(
            *app,
            DesktopTray{[this] { return trayAvailable; }, [this] { return singleActivationTray; }});
        app->setView(*window);
        app->startUp(hidden);
        settle();
        std::filesystem::remove(configPath);
        return *window;
    }

    bool fileWritten() const { return std::filesystem::exists(configPath); }
    TaskTable savedTable() const {
        TaskTable table;
        std::int32_t interval = 0;
        EXPECT_TRUE(fileWritten());
        if (fileWritten()) {
            ConfigFile(configPath).loadConfig(table, interval);
        }
        return table;
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return window->findChild<T*>(QString::fromUtf8(name));
    }

    TempFolder folder;
    std::string configPath = (folder / "vardex.config").string();
    FakeUserMessages messages;
    std::unique_ptr<FakeProcessPlatform> ownPlatform = std::make_unique<FakeProcessPlatform>();
    FakeProcessPlatform* platform = ownPlatform.get();
    std::unique_ptr<SettableClock> ownClock = std::make_unique<SettableClock>();
    SettableClock* clock = ownClock.get();
    std::unique_ptr<FakeLogonBackend> ownLogon = std::make_unique<FakeLogonBackend>();
    FakeLogonBackend* logon = ownLogon.get();
    FakeEventSources events;
    bool trayAvailable = true;
    bool singleActivationTray = false;
    std::unique_ptr<Application> app;
    std::unique_ptr<MainWindow> window;
};

}  // namespace vardex::testing

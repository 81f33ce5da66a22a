#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "core/task.h"
#include "monitor/process_lookup.h"
#include "support/fake_process_platform.h"
#include "ui_fakes.h"
#include "ui_qt/process_combo_box.h"
#include "ui_qt/task_editor.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vardex::testing {

// The fake process table, with program paths that a test can set per process (or leave out).
class PathsProcessPlatform final : public ProcessPlatform {
public:
    FakeProcessPlatform table;
    std::map<std::int32_t, std::string> imagePaths;

    std::vector<ProcessInfo> enumerateProcesses() override { return table.enumerateProcesses(); }
    std::int32_t startProcess(const std::string& path, const std::string& workDir) override {
        return table.startProcess(path, workDir);
    }
    bool startProcessUnprivileged(const std::string& path, const std::string& workDir) override {
        return table.startProcessUnprivileged(path, workDir);
    }
    bool terminateProcess(const ProcessInfo& target) override {
        return table.terminateProcess(target);
    }
    std::string imagePath(std::int32_t pid) override {
        const auto it = imagePaths.find(pid);
        return it == imagePaths.end() ? std::string() : it->second;
    }
};

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

inline Task makeTask(std::vector<Condition> conditions, std::vector<Action> actions,
                     bool enabled = true) {
    Task task;
    task.enabled = enabled;
    task.conditions = std::move(conditions);
    task.actions = std::move(actions);
    return task;
}

// A task table that counts its saves, a process table, recorded messages and list refreshes.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        table.setSaveHook([this] { ++saves; });
    }

    TaskEditorServices services() {
        return TaskEditorServices{table, lookup, platform, messages, [this] { ++refreshes; }};
    }

    // An editor in the given mode, shown (not modal, so the test keeps control).
    TaskEditor& open(std::int32_t taskId) {
        editor = std::make_unique<TaskEditor>(services(), taskId);
        editor->show();
        return *editor;
    }

    // Appends tasks without saving, as loading the configuration does.
    void seed(std::vector<Task> tasks) {
        for (Task& t : tasks) {
            table.append(std::move(t));
        }
    }

    const EditorRows& rows() const { return editor->rows(); }

    template <typename T>
    T* named(const char* name) const {
        return editor->findChild<T*>(QString::fromUtf8(name));
    }

    static void deliverDeletions() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void TearDown() override {
        editor.reset();
        deliverDeletions();
    }

    TaskTable table;
    int saves = 0;
    int refreshes = 0;
    PathsProcessPlatform platform;
    ProcessLookup lookup{platform};
    FakeMessageBoxes messages;
    std::unique_ptr<TaskEditor> editor;
};

}  // namespace vardex::testing

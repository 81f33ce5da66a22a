#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "app/task_editor_model.h"
#include "core/task.h"
#include "monitor/process_lookup.h"
#include "qt_fixture.h"
#include "support/fake_process_platform.h"
#include "support/fake_user_messages.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/process_combo_box.h"
#include "ui_qt/task_editor.h"

namespace vardex::testing {

// The editor's window over its model, over a task table that counts its saves, a fake process
// table, recorded messages and counted list refreshes. Shown, not modal, so the test keeps
// control.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        table.setSaveHook([this] { ++saves; });
    }

    TaskEditor& open(std::int32_t taskId) {
        editor.reset();
        model = std::make_unique<TaskEditorModel>(
            TaskEditorServices{table, lookup, platform, messages, [this] { ++refreshes; }}, taskId);
        editor = std::make_unique<TaskEditor>(*model);
        editor->show();
        return *editor;
    }

    // Appends tasks without saving, as loading the configuration does.
    void seed(std::vector<Task> tasks) {
        for (Task& t : tasks) {
            table.append(std::move(t));
        }
    }

    const std::vector<RowWidgets>& rows(RowKind kind) const { return editor->rows(kind); }
    const RowWidgets& row(RowKind kind, std::size_t number) const {
        return rows(kind).at(number - 1);
    }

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
    FakeProcessPlatform platform;
    ProcessLookup lookup{platform};
    FakeUserMessages messages;
    std::unique_ptr<TaskEditorModel> model;
    std::unique_ptr<TaskEditor> editor;
};

}  // namespace vardex::testing

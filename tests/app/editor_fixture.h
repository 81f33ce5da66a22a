#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/task_editor_model.h"
#include "core/task.h"
#include "monitor/process_lookup.h"
#include "support/fake_process_platform.h"
#include "support/fake_user_messages.h"
#include "support/task_builders.h"

namespace vardex::testing {

// A task table that counts its saves, a process table, recorded messages and list refreshes, and
// the editor's model over them.
class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        table.setSaveHook([this] { ++saves; });
    }

    TaskEditorServices services() {
        return TaskEditorServices{table, lookup, platform, messages, [this] { ++refreshes; }};
    }

    TaskEditorModel& open(std::int32_t taskId) {
        editor = std::make_unique<TaskEditorModel>(services(), taskId);
        return *editor;
    }

    // Appends tasks without saving, as loading the configuration does.
    void seed(std::vector<Task> tasks) {
        for (Task& t : tasks) {
            table.append(std::move(t));
        }
    }

    const std::vector<EditorRow>& rows(RowKind kind) const { return editor->rows(kind); }

    // Row 1's button, `times` times.
    void addRows(RowKind kind, int times) {
        for (int i = 0; i < times; ++i) {
            editor->clickRowButton(kind, 1);
        }
    }

    TaskTable table;
    int saves = 0;
    int refreshes = 0;
    FakeProcessPlatform platform;
    ProcessLookup lookup{platform};
    FakeUserMessages messages;
    std::unique_ptr<TaskEditorModel> editor;
};

}  // namespace vardex::testing

/*
 * Tests TaskTable through a fixture whose save hook counts saves. storeTask appends a task with a
 * default id and writes the new id back to the caller, replaces a task with the same id in place,
 * and ignores an unknown id. removeTask moves later tasks up so that each id stays equal to its
 * 1-based position. The boolean argument asks for a save, which the hook sees only when something
 * changed.
 */
#include "core/task.h"

#include <gtest/gtest.h>

namespace vardex {
namespace {

Task namedTask(const std::string& marker) {
    Task t;
    t.enabled = true;
    t.conditions.push_back({ConditionJoin::Or, marker, ProcessPresence::Exists, ""});
    return t;
}

class TaskTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counting the hook's calls lets each test check how many saves its changes triggered.
        table.setSaveHook([this] { ++saves; });
    }
    void fill(int n) {
        for (int i = 1; i <= n; ++i) {
            Task t = namedTask("t" + std::to_string(i));
            // Passing false stores without saving, so fill leaves saves at 0 for the test's own
            // changes.
            table.storeTask(t, false);
        }
    }
    // Reads by 1-based position and tells tasks apart by the process name of their first
    // condition.
    std::string markerAt(int pos) const { return table.at(pos).conditions.at(0).processName; }
    void expectIdsArePositions() const {
        for (int i = 1; i <= table.count(); ++i) {
            EXPECT_EQ(table.at(i).id, i);
        }
    }

    TaskTable table;
    int saves = 0;
};

TEST_F(TaskTableTest, NewTaskIsAppendedAndCallerReceivesId) {
    Task t = namedTask("a");
    table.storeTask(t, true);
    EXPECT_EQ(t.id, 1);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(saves, 1);
    Task copy = table.at(1);
    // The stored record equals the caller's task, id included, because the new id was written
    // back.
    EXPECT_EQ(copy, t);
}

TEST_F(TaskTableTest, StoreReplacesByIdAndKeepsPositions) {
    fill(3);
    Task t = namedTask("replaced");
    t.id = 2;
    table.storeTask(t, true);
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(markerAt(1), "t1");
    EXPECT_EQ(markerAt(2), "replaced");
    EXPECT_EQ(markerAt(3), "t3");
    EXPECT_EQ(saves, 1);
    expectIdsArePositions();
}

TEST_F(TaskTableTest, UnknownIdsChangeNothingAndSaveNothing) {
    fill(2);
    Task t = namedTask("ghost");
    t.id = 3;
    table.storeTask(t, true);
    // Removal also matches by id, so both the unknown id 3 and the default id find nothing.
    table.removeTask(t, true);
    Task zero = namedTask("zero");
    table.removeTask(zero, true);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(markerAt(2), "t2");
    EXPECT_EQ(saves, 0);
}

TEST_F(TaskTableTest, RemoveMovesLaterTasksUp) {
    fill(3);
    Task second = table.at(2);
    table.removeTask(second, true);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(markerAt(1), "t1");
    EXPECT_EQ(markerAt(2), "t3");
    EXPECT_EQ(saves, 1);
    expectIdsArePositions();
}

TEST_F(TaskTableTest, StoredRecordIsACopy) {
    Task t = namedTask("a");
    t.actions.push_back({"x.exe", "/opt", ActionKind::End, ""});
    table.storeTask(t, false);
    // Changes to the caller's task after storing must not reach the table's record.
    t.conditions.clear();
    t.actions[0].targetName = "changed";
    EXPECT_EQ(table.at(1).conditions.size(), 1u);
    EXPECT_EQ(table.at(1).actions.at(0).targetName, "x.exe");
}

TEST_F(TaskTableTest, TaskWithoutConditionsOrActionsIsStored) {
    Task t;
    table.storeTask(t, false);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.at(1).conditions.empty());
    EXPECT_TRUE(table.at(1).actions.empty());
}

TEST_F(TaskTableTest, DisableAllAndEnableAllSetEveryFlagWithoutSaving) {
    fill(3);
    table.disableAll();
    for (const Task& t : table.tasks()) {
        EXPECT_FALSE(t.enabled);
    }
    table.enableAll();
    for (const Task& t : table.tasks()) {
        EXPECT_TRUE(t.enabled);
    }
    EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace vardex

// What the rules did, as the history keeps it and the notifications and the status report tell it.
#include "app/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/notification.h"
#include "app/status_report.h"
#include "monitor/status_texts.h"
#include "support/settable_clock.h"
#include "support/task_builders.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

using Lines = std::vector<std::string>;

// A program's path as this system joins its folder and name.
std::string inFolder(const char* folder, const char* name) {
    // Uses the build's separator so the expected paths match how this system writes them.
    return std::string(folder) + kPathSeparator + name;
}

Action action(ActionKind kind, const char* folder, const char* name, std::string_view status) {
    return Action{name, folder, kind, std::string(status)};
}

// A task as the cycle reports it: conditions a (exists) and b (does not exist), joined by And.
Task evaluatedTask(std::int32_t id, std::vector<Action> actions) {
    // The history writes these two conditions as "a 存在 且 b 不存在", with the And join shown as 且.
    Task task = makeTask({exists("a"), {ConditionJoin::And, "b", ProcessPresence::NotExists, ""}},
                         std::move(actions));
    task.id = id;
    return task;
}

// The history's rows, newest first, each as its cells joined by " | ".
Lines rowsOf(const History& history) {
    Lines lines;
    for (std::size_t i = 0; i < history.size(); ++i) {
        std::string line;
        for (const std::string& cell : historyRow(history.newest(i)).cells) {
            // The first cell gets no separator, so a row of five cells has four " | " between
            // them.
            line += (line.empty() ? "" : " | ") + cell;
        }
        lines.push_back(line);
    }
    return lines;
}

HistoryEntry numbered(std::int32_t n) {
    HistoryEntry entry;
    entry.taskId = n;
    return entry;
}

TEST(History, KeepsTheNewestThousandNewestFirst) {
    History history;
    EXPECT_TRUE(history.empty());
    for (std::int32_t n = 1; n <= 3; ++n) {
        history.add(numbered(n));
    }
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.newest(0).taskId, 3);
    EXPECT_EQ(history.newest(2).taskId, 1);

    // Past its capacity, and more than once round: the oldest make room.
    for (std::int32_t n = 4; n <= 2503; ++n) {
        history.add(numbered(n));
    }
    ASSERT_EQ(history.size(), History::kCapacity);
    EXPECT_EQ(history.addedCount(), 2503u);
    for (std::size_t i = 0; i < history.size(); ++i) {
        ASSERT_EQ(history.newest(i).taskId, 2503 - static_cast<std::int32_t>(i)) << i;
    }
}

TEST(History, RecordsTheTurnOfTheConditionsAndTheActionsThatRan) {
    const std::string_view skipped = status::kActionSkipped;
    struct Case {
        const char* label;
        bool heldBefore;
        bool holdsNow;
        std::vector<Action> actions;
        Lines rows;  // newest first
    };
    // Rows are newest first, so the last action that ran sits on top and the conditions row at the
    // bottom. A Start row names folder and program joined by the separator; an End row names the
    // program alone. Statuses of "not running", "already running" and "skipped" add no row. A turn
    // from holding to not holding adds the single × row, and no turn with nothing run adds none.
    // Every time cell reads the clock's default time.
    const Case cases[] = {
        {"first hold ends a program and starts another",
         false,
         true,
         {action(ActionKind::End, "", "x", status::kEndSucceeded),
          action(ActionKind::Start, "/opt/tools", "y", status::kStartFailed)},
         {"2026年12月11日18时5分3秒 | 7 | 启动 | " + inFolder("/opt/tools", "y") +
              " | 失败：启动进程失败！",
          "2026年12月11日18时5分3秒 | 7 | 结束 | x | 成功：启动结束成功！",
          "2026年12月11日18时5分3秒 | 7 | 当 | a 存在 且 b 不存在 | √ 条件满足！"}},
        {"still holding, only what ran",
         true,
         true,
         {action(ActionKind::End, "", "x", status::kEndNotRunning),
          action(ActionKind::LowPrivilegeStart, "/opt", "z", status::kStartSucceeded),
          action(ActionKind::End, "", "w", status::kEndFailed)},
         {"2026年12月11日18时5分3秒 | 7 | 结束 | w | 失败：启动结束失败！",
          "2026年12月11日18时5分3秒 | 7 | 低权限启动 | " + inFolder("/opt", "z") +
              " | 成功：启动进程成功！"}},
        {"still holding, every action skipped",
         true,
         true,
         {action(ActionKind::Start, "/opt", "y", status::kStartAlreadyRunning)},
         {}},
        {"stops holding",
         true,
         false,
         {action(ActionKind::End, "", "x", skipped)},
         {"2026年12月11日18时5分3秒 | 7 | 当 | a 存在 且 b 不存在 | × 条件不再满足"}},
        {"not holding, as before", false, false, {action(ActionKind::End, "", "x", skipped)}, {}},
        // An unknown kind does nothing and keeps whatever status it had.
        {"unknown kind",
         true,
         true,
         {action(static_cast<ActionKind>(7), "", "x", status::kStartSucceeded)},
         {}},
    };
    for (const Case& c : cases) {
        // A fresh history and clock for each case, so no rows carry over between cases.
        History history;
        SettableClock clock;
        history.recordEvaluation(evaluatedTask(7, c.actions), c.heldBefore, c.holdsNow, clock);
        EXPECT_EQ(rowsOf(history), c.rows) << c.label;
    }
}

TEST(History, RowsTellTheTimeAsTheLastRunTextDoes) {
    HistoryEntry entry;
    entry.time = {2026, 1, 2, 0, 0, 0};
    entry.taskId = 12;
    entry.kind = HistoryEntry::Kind::ActionRan;
    entry.actionKind = ActionKind::End;
    entry.subject = "game.exe";
    entry.statusText = status::kEndSucceeded;
    // Hour, minute and second are all zero here, and the time cell then holds the date alone.
    EXPECT_EQ(historyRow(entry).cells,
              (std::array<std::string, 5>{"2026年1月2日", "12", "结束", "game.exe",
                                          "成功：启动结束成功！"}));
}

TEST(History, ConditionsInTheListsWords) {
    Task task = makeTask({exists("a"),
                          {ConditionJoin::Or, "b", ProcessPresence::NotExists, ""},
                          {ConditionJoin::And, "c", ProcessPresence::Exists, ""}},
                         {});
    // Each join is written before its condition. The first condition's join is not printed, and a
    // task with no conditions gives an empty text.
    EXPECT_EQ(conditionsText(task), "a 存在 或 b 不存在 且 c 存在");
    EXPECT_EQ(conditionsText(Task{}), "");
}

TEST(Notification, OneForATaskWhoseActionsRanWithEachOfThem) {
    const Task task =
        evaluatedTask(2, {action(ActionKind::End, "", "overlay", status::kEndSucceeded),
                          action(ActionKind::Start, "/opt", "there", status::kStartAlreadyRunning),
                          action(ActionKind::Start, "/opt", "tool", status::kStartFailed)});
    // The title is "任务" followed by the task id. The body has one line per action that ran, each
    // with its status in full-width brackets; the already-running Start is left out. When the
    // second argument is false, or every action was skipped, there is no notification.
    EXPECT_EQ(notificationFor(task, true),
              (Notification{"任务2",
                            "结束 overlay（成功：启动结束成功！）\n"
                            "启动 " +
                                inFolder("/opt", "tool") + "（失败：启动进程失败！）"}));

    // Nothing ran: no notification.
    EXPECT_EQ(notificationFor(task, false), std::nullopt);
    const Task skipped = evaluatedTask(
        2, {action(ActionKind::Start, "/opt", "there", status::kStartAlreadyRunning)});
    EXPECT_EQ(notificationFor(skipped, true), std::nullopt);
}

TEST(StatusReport, TasksWithTheirOutcomeThenTheNewestTwentyEntries) {
    TaskTable table;
    Task ran = makeTask({{ConditionJoin::Or, "game", ProcessPresence::Exists, "√ 条件满足！"}},
                        {action(ActionKind::End, "", "overlay", status::kEndSucceeded),
                         action(ActionKind::Start, "/opt", "tool", "")});
    ran.lastRunText = "2026年12月11日18时";
    table.append(ran);
    table.append(makeTask({}, {}, false));

    History history;
    SettableClock clock;
    // Odd seconds turn the conditions on, which adds a conditions row and the End row. The Start
    // action has an empty status and adds no row. Even seconds turn them off and add one × row.
    // That gives 13×2 + 12 = 38 entries, of which the report keeps the newest 20.
    for (int second = 1; second <= 25; ++second) {
        clock.local.second = second;
        history.recordEvaluation(table.at(1), second % 2 == 0, second % 2 != 0, clock);
    }
    const std::string report = statusReport(table, history);

    const std::string expectedTasks =
        "任务1\t启用\t上次执行：2026年12月11日18时\n"
        "\t当\tgame\t存在\t√ 条件满足！\n"
        "\t结束\toverlay\t-\t成功：启动结束成功！\n"
        "\t启动\t" +
        inFolder("/opt", "tool") +
        "\t-\n"
        "任务2\t不启用\n"
        "\n"
        "活动记录\n";
    ASSERT_EQ(report.substr(0, expectedTasks.size()), expectedTasks);
    Lines lines;
    // Splits the part after the heading into lines, failing if the last one lacks its line end.
    for (std::size_t at = expectedTasks.size(); at < report.size();) {
        const std::size_t end = report.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "every line ends with a line end";
        lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 20u);
    // Newest first: second 25 held (the conditions and the End), second 24 stopped.
    EXPECT_EQ(lines[0], "2026年12月11日18时5分25秒\t1\t结束\toverlay\t成功：启动结束成功！");
    EXPECT_EQ(lines[1], "2026年12月11日18时5分25秒\t1\t当\tgame 存在\t√ 条件满足！");
    EXPECT_EQ(lines[2], "2026年12月11日18时5分24秒\t1\t当\tgame 存在\t× 条件不再满足");

    // Without tasks or history, the heading alone.
    EXPECT_EQ(statusReport(TaskTable{}, History{}), "活动记录\n");
}

}  // namespace
}  // namespace vardex::testing

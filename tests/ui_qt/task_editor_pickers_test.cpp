// The process drop-downs: filled from the snapshot when a list opens; a pick in a row that starts
// a program puts the program's full path into the box.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "editor_fixture.h"

namespace fs = std::filesystem;

namespace vardex::testing {
namespace {

const QString kPathMessage =
    QStringLiteral("注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！");

enum class PickBy { Keyboard, Mouse };

// What the user does: open the list, then press Enter on an item or click it. `choose` gives the
// item once the list is open.
void pickItem(ProcessComboBox& box, const std::function<int()>& choose,
              PickBy by = PickBy::Keyboard) {
    box.showPopup();
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(view->isVisible());
    const int index = choose();
    ASSERT_GE(index, 0);
    const QModelIndex item = view->model()->index(index, 0);
    if (by == PickBy::Keyboard) {
        view->setCurrentIndex(item);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        view->scrollTo(item);
        const QPoint at = view->visualRect(item).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
}

void pickItem(ProcessComboBox& box, int index, PickBy by = PickBy::Keyboard) {
    pickItem(
        box, [index] { return index; }, by);
}

struct Item {
    QString text;
    int processId;
    friend bool operator==(const Item&, const Item&) = default;
};

std::vector<Item> itemsOf(const QComboBox& box) {
    std::vector<Item> items;
    for (int i = 0; i < box.count(); ++i) {
        items.push_back({box.itemText(i), box.itemData(i).toInt()});
    }
    return items;
}

class ProcessPickerTest : public EditorTest {
protected:
    void SetUp() override {
        platform.table.add("zeta", 300);
        platform.table.add("alpha", 12);
        platform.table.add("alpha", 77);
    }
};

TEST_F(ProcessPickerTest, OpeningAListFillsOnlyThatRowsBoxInEnumerationOrder) {
    open(0);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(rows().conditionButtons[0], Qt::LeftButton);
        QTest::mouseClick(rows().actionButtons[0], Qt::LeftButton);
    }
    const QStringList texts = {QStringLiteral("r1"), QString(), QStringLiteral(" r3 ")};
    for (int i = 0; i < 3; ++i) {
        rows().conditionProcessBoxes[i]->setEditText(texts[i]);
        rows().actionProcessBoxes[i]->setEditText(texts[i]);
    }

    rows().conditionProcessBoxes[2]->showPopup();
    rows().conditionProcessBoxes[2]->hidePopup();
    const std::vector<Item> expected = {{"zeta", 300}, {"alpha", 12}, {"alpha", 77}};
    EXPECT_EQ(itemsOf(*rows().conditionProcessBoxes[2]), expected);
    EXPECT_EQ(lookup.lastSnapshot().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows().conditionProcessBoxes[i]->currentText(), texts[i]);
        EXPECT_EQ(rows().actionProcessBoxes[i]->currentText(), texts[i]);
        EXPECT_EQ(rows().actionProcessBoxes[i]->count(), 0);
        if (i != 2) {
            EXPECT_EQ(rows().conditionProcessBoxes[i]->count(), 0);
        }
    }

    // Every opening takes the processes of the moment, in place of the earlier items.
    platform.table.remove(12);
    platform.table.add("new", 5);
    rows().actionProcessBoxes[1]->showPopup();
    rows().actionProcessBoxes[1]->hidePopup();
    const std::vector<Item> later = {{"zeta", 300}, {"alpha", 77}, {"new", 5}};
    EXPECT_EQ(itemsOf(*rows().actionProcessBoxes[1]), later);
    EXPECT_EQ(rows().actionProcessBoxes[1]->currentText(), texts[1]);
    EXPECT_EQ(itemsOf(*rows().conditionProcessBoxes[2]), expected);
    EXPECT_EQ(lookup.lastSnapshot().size(), 3u);
    EXPECT_TRUE(messages.infos.isEmpty());
}

struct PickCase {
    const char* label;
    int kind;
    std::optional<std::string> imagePath;  // none: the path cannot be read
    QString shown;
    bool message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.label;
}

class ProcessPickTest : public ProcessPickerTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ProcessPickTest, PickInActionRowTwo) {
    const PickCase& c = GetParam();
    if (c.imagePath) {
        platform.imagePaths[77] = *c.imagePath;
    }
    platform.imagePaths[12] = "/wrong/row/alpha";
    open(0);
    QTest::mouseClick(rows().actionButtons[0], Qt::LeftButton);
    // Row 1 would resolve nothing: a handler that read the wrong row shows it.
    rows().actionKindBoxes[0]->setCurrentIndex(1);
    rows().actionKindBoxes[1]->setCurrentIndex(c.kind);

    pickItem(*rows().actionProcessBoxes[1], 2);

    EXPECT_EQ(rows().actionProcessBoxes[1]->currentText(), c.shown);
    EXPECT_EQ(rows().actionProcessBoxes[0]->currentText(), QString());
    EXPECT_EQ(messages.infos, c.message ? QStringList{kPathMessage} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Picks, ProcessPickTest,
    ::testing::Values(
        PickCase{"StartTakesTheFullPath", 0, "/opt/alpha/alpha", "/opt/alpha/alpha", false},
        PickCase{"LowPrivilegeStartTakesTheTrimmedPath", 2, " /opt/a b/alpha\xE3\x80\x80",
                 "/opt/a b/alpha", false},
        PickCase{"WindowsFormOfPath", 0, "C:\\Tools\\alpha", "C:\\Tools\\alpha", false},
        PickCase{"EndKeepsTheName", 1, "/opt/alpha/alpha", "alpha", false},
        PickCase{"UnreadablePath", 0, std::nullopt, "alpha", true},
        PickCase{"BlankPath", 2, "  ", "alpha", true},
        PickCase{"PathWithoutSeparator", 0, "alpha", "alpha", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProcessPickerTest, PickInAConditionRowKeepsTheName) {
    platform.imagePaths[77] = "/opt/alpha/alpha";
    open(0);
    pickItem(*rows().conditionProcessBoxes[0], 2);
    EXPECT_EQ(rows().conditionProcessBoxes[0]->currentText(), QStringLiteral("alpha"));
    EXPECT_TRUE(messages.infos.isEmpty());
}

// Real processes: two copies of one program under a name of the test's own.
class RealProcessPickerTest : public EditorTest {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vardex-editor-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        name = "vdxed" + std::to_string(::getpid());
        program = (dir / name).string();
        fs::copy_file(VARDEX_TEST_SLEEPER, program);
    }

    void TearDown() override {
        EditorTest::TearDown();
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    pid_t spawn() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char* const argv[] = {program.data(), nullptr};
            ::execv(program.c_str(), argv);
            ::_exit(127);
        }
        children.push_back(pid);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (readFile("/proc/" + std::to_string(pid) + "/comm") != name + "\n" &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pid;
    }

    void openOverRealProcesses() {
        editor = std::make_unique<TaskEditor>(
            TaskEditorServices{table, realLookup, *realPlatform, messages, {}}, 0);
        editor->show();
    }

    // Positions of the items with the test's name.
    std::vector<int> ownItems(const QComboBox& box) const {
        std::vector<int> found;
        for (int i = 0; i < box.count(); ++i) {
            if (box.itemText(i) == qs(name)) {
                found.push_back(i);
            }
        }
        return found;
    }

    fs::path dir;
    std::string name;
    std::string program;
    std::vector<pid_t> children;
    std::unique_ptr<ProcessPlatform> realPlatform = createSystemProcessPlatform();
    ProcessLookup realLookup{*realPlatform};
};

TEST_F(RealProcessPickerTest, TwoCopiesAreListedAndPicksResolveOrFail) {
    const pid_t first = spawn();
    const pid_t second = spawn();
    openOverRealProcesses();
    ProcessComboBox& box = *rows().actionProcessBoxes[0];
    box.setEditText(QStringLiteral("typed"));

    box.showPopup();
    box.hidePopup();
    const std::vector<int> own = ownItems(box);
    ASSERT_EQ(own.size(), 2u);
    std::vector<int> pids = {box.itemData(own[0]).toInt(), box.itemData(own[1]).toInt()};
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int>{std::min(first, second), std::max(first, second)}));
    EXPECT_EQ(box.currentText(), QStringLiteral("typed"));
    EXPECT_GT(box.count(), 2);  // this test program runs too

    pickItem(box, own[0], PickBy::Mouse);
    EXPECT_EQ(box.currentText(), qs(program));
    EXPECT_TRUE(messages.infos.isEmpty());

    // A process that ended after the list opened has no program file left to read.
    pickItem(box, [&] {
        const int gone = ownItems(box).at(1);
        const pid_t goneId = box.itemData(gone).toInt();
        ::kill(goneId, SIGKILL);
        ::waitpid(goneId, nullptr, 0);
        return gone;
    });
    EXPECT_EQ(box.currentText(), qs(name));
    EXPECT_EQ(messages.infos, QStringList{kPathMessage});
}

}  // namespace
}  // namespace vardex::testing

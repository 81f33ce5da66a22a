// The process drop-downs of the editor's window: a list that opens shows the running processes,
// and a pick in a row that starts a program leaves the program's full path in the box.
#include <QAbstractItemView>
#include <QTest>
#include <functional>
#include <optional>

#include "editor_fixture.h"

namespace vardex::testing {
namespace {

// Info message expected when a picked process's image path cannot be read; messages.infos is
// compared with it byte for byte, so it must match the editor's text exactly.
const char* const kPathMessage =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

// Lets each pick case choose how the popup is confirmed, so both the keyboard and the mouse route
// through the list get covered.
enum class PickBy { Keyboard, Mouse };

// What the user does: open the list, then press Enter on an item or click it.
void pickItem(ProcessComboBox& box, int index, PickBy by) {
    // The list must be visible before its view is used; ASSERT_TRUE returns from pickItem, so a
    // list that failed to open skips the pick instead of acting on a hidden view.
    box.showPopup();
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(view->isVisible());
    // Column 0 is the box's default model column, so row `index` there is the item the box lists
    // at that position.
    const QModelIndex item = view->model()->index(index, 0);
    if (by == PickBy::Keyboard) {
        // Return commits the view's current index, so the index has to be set before the key
        // press.
        view->setCurrentIndex(item);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        // Scrolling first keeps the item's rectangle inside the viewport; otherwise the click at
        // its center could land outside the list.
        view->scrollTo(item);
        const QPoint at = view->visualRect(item).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Runs the events the pick queued, so the list has closed before the caller's checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
}

// One entry of a box: its shown text and the process id kept as item data. Defaulted equality lets
// whole lists be compared with EXPECT_EQ.
struct Item {
    QString text;
    int processId;
    friend bool operator==(const Item&, const Item&) = default;
};

// Reads every item in order, taking each item's default-role data as an int; an item without data
// yields 0.
std::vector<Item> itemsOf(const QComboBox& box) {
    std::vector<Item> items;
    for (int i = 0; i < box.count(); ++i) {
        items.push_back({box.itemText(i), box.itemData(i).toInt()});
    }
    return items;
}

class ProcessBoxTest : public EditorTest {
protected:
    // Three processes, two of them named alpha, so the expected lists check the enumeration order
    // and that equal names stay separate entries with their own ids.
    void SetUp() override {
        platform.add("zeta", 300);
        platform.add("alpha", 12);
        platform.add("alpha", 77);
    }
    // Row numbers here count from 1, as the form's names do; the model's rows(...).at() counts
    // from 0.
    ProcessComboBox* conditionBox(std::size_t number) const {
        return row(RowKind::Condition, number).process;
    }
    ProcessComboBox* actionBox(std::size_t number) const {
        return row(RowKind::Action, number).process;
    }
};

TEST_F(ProcessBoxTest, OpeningAListFillsOnlyThatRowsBoxInEnumerationOrder) {
    open(0);
    // Two clicks on each row-1 button add rows 2 and 3 of both kinds, giving three rows of each.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(row(RowKind::Condition, 1).button, Qt::LeftButton);
        QTest::mouseClick(row(RowKind::Action, 1).button, Qt::LeftButton);
    }
    // A plain name, an empty box and surrounding spaces show that filling a list neither clears
    // nor trims what was typed.
    const QStringList texts = {QStringLiteral("r1"), QString(), QStringLiteral(" r3 ")};
    for (std::size_t i = 1; i <= 3; ++i) {
        conditionBox(i)->setEditText(texts[static_cast<int>(i - 1)]);
        actionBox(i)->setEditText(texts[static_cast<int>(i - 1)]);
    }

    // Only row 3's condition box opens; the checks below show that the five other boxes stayed
    // empty.
    conditionBox(3)->showPopup();
    conditionBox(3)->hidePopup();
    const std::vector<Item> expected = {{"zeta", 300}, {"alpha", 12}, {"alpha", 77}};
    EXPECT_EQ(itemsOf(*conditionBox(3)), expected);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(conditionBox(i)->currentText(), texts[static_cast<int>(i - 1)]);
        EXPECT_EQ(actionBox(i)->currentText(), texts[static_cast<int>(i - 1)]);
        // No action box has been opened yet, so none holds items.
        EXPECT_EQ(actionBox(i)->count(), 0);
        // Row 3's condition box is the one filled above, so only its count is skipped.
        if (i != 3) {
            EXPECT_EQ(conditionBox(i)->count(), 0);
        }
    }
    // Filling the list left the rows as typed.
    EXPECT_EQ(model->rows(RowKind::Condition).at(2).text, " r3 ");

    // Every opening takes the processes of the moment, in place of the earlier items.
    platform.remove(12);
    // Between the two openings process 12 leaves and process 5 arrives.
    platform.add("new", 5);
    actionBox(2)->showPopup();
    actionBox(2)->hidePopup();
    // The two survivors keep their old order and the newly added process 5 comes last.
    const std::vector<Item> later = {{"zeta", 300}, {"alpha", 77}, {"new", 5}};
    EXPECT_EQ(itemsOf(*actionBox(2)), later);
    EXPECT_EQ(actionBox(2)->currentText(), texts[1]);
    // Opening action box 2 did not refill condition box 3, which still holds the first list.
    EXPECT_EQ(itemsOf(*conditionBox(3)), expected);
    EXPECT_TRUE(messages.infos.empty());
}

// One pick: kind is the index set on action row 2's selector (0 start, 1 end, 2 low-privilege
// start, in the form's order), shown is the text the box and the model must hold afterwards, and
// message says whether the path message is expected.
struct PickCase {
    const char* label;
    int kind;
    std::optional<std::string> imagePath;  // none: the path cannot be read
    PickBy by;
    QString shown;
    bool message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.label;
}

// Runs PickInActionRowTwo once per PickCase, on top of the three processes ProcessBoxTest adds.
class ProcessBoxPickTest : public ProcessBoxTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ProcessBoxPickTest, PickInActionRowTwo) {
    const PickCase& c = GetParam();
    // Only process 77 can get the case's path; without one it has no entry in imagePaths, which
    // the UnreadablePath case relies on.
    if (c.imagePath) {
        platform.imagePaths[77] = *c.imagePath;
    }
    // Process 12 is also named alpha; giving it a different path shows whether the pick resolves
    // by the item's process id (77, at index 2) rather than by the name.
    platform.imagePaths[12] = "/wrong/row/alpha";
    open(0);
    // Adds action row 2, the row the pick happens in.
    QTest::mouseClick(row(RowKind::Action, 1).button, Qt::LeftButton);
    // Row 1 would resolve nothing: a handler that read the wrong row shows it.
    row(RowKind::Action, 1).choice->setCurrentIndex(1);
    // Row 2's selector decides whether the full path or the bare name is taken.
    row(RowKind::Action, 2).choice->setCurrentIndex(c.kind);

    // Index 2 is the second alpha, process 77.
    pickItem(*actionBox(2), 2, c.by);

    EXPECT_EQ(actionBox(2)->currentText(), c.shown);
    // Model row at(1) is action row 2; its stored text must equal the box's text in UTF-8.
    EXPECT_EQ(model->rows(RowKind::Action).at(1).text, utf8(c.shown));
    // Row 1's box stays empty: a pick fills only the row it was made in.
    EXPECT_EQ(actionBox(1)->currentText(), QString());
    EXPECT_EQ(messages.infos,
              c.message ? std::vector<std::string>{kPathMessage} : std::vector<std::string>{});
}

// Start and low-privilege start, picked by keyboard and by mouse, take the full path. End keeps
// the name, and an unreadable path falls back to the name with the message. The label names each
// generated test.
INSTANTIATE_TEST_SUITE_P(Picks, ProcessBoxPickTest,
                         ::testing::Values(PickCase{"StartTakesTheFullPath", 0, "/opt/alpha/alpha",
                                                    PickBy::Keyboard, "/opt/alpha/alpha", false},
                                           PickCase{"MouseTakesTheFullPath", 2, "/opt/alpha/alpha",
                                                    PickBy::Mouse, "/opt/alpha/alpha", false},
                                           PickCase{"EndKeepsTheName", 1, "/opt/alpha/alpha",
                                                    PickBy::Keyboard, "alpha", false},
                                           PickCase{"UnreadablePath", 0, std::nullopt,
                                                    PickBy::Keyboard, "alpha", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Condition rows take the name even when process 77's full path is readable, and show no message.
TEST_F(ProcessBoxTest, PickInAConditionRowKeepsTheName) {
    platform.imagePaths[77] = "/opt/alpha/alpha";
    open(0);
    pickItem(*conditionBox(1), 2, PickBy::Keyboard);
    EXPECT_EQ(conditionBox(1)->currentText(), QStringLiteral("alpha"));
    EXPECT_EQ(model->rows(RowKind::Condition).at(0).text, "alpha");
    EXPECT_TRUE(messages.infos.empty());
}

}  // namespace
}  // namespace vardex::testing

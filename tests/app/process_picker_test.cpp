// The process drop-downs: filled from the snapshot when a list opens; a pick in a row that starts
// a program puts the program's full path into the box.
#include "app/process_picker.h"

#include <gtest/gtest.h>

#include <optional>

#include "editor_fixture.h"

namespace vardex::testing {
namespace {

const std::string kPathMessage =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

class ProcessPickerTest : public EditorTest {
protected:
    ProcessPickerTest() {
        platform.add("zeta", 300);
        platform.add("alpha", 12);
        platform.add("alpha", 77);
    }
};

TEST_F(ProcessPickerTest, AListShowsTheProcessesOfTheMomentInTheSystemsOrder) {
    open(0);
    editor->setText(RowKind::Condition, 1, " r1 ");
    const ProcessSnapshot expected = {{"zeta", 300}, {"alpha", 12}, {"alpha", 77}};
    EXPECT_EQ(editor->openProcessList(), expected);
    // The cycle compares with the same snapshot.
    EXPECT_EQ(lookup.lastSnapshot(), expected);

    // Every opening takes the processes of the moment.
    platform.remove(12);
    platform.add("new", 5);
    const ProcessSnapshot later = {{"zeta", 300}, {"alpha", 77}, {"new", 5}};
    EXPECT_EQ(editor->openProcessList(), later);
    // Opening a list never changes what a box says.
    EXPECT_EQ(rows(RowKind::Condition)[0].text, " r1 ");
    EXPECT_TRUE(messages.infos.empty());
}

struct PickCase {
    const char* label;
    int kind;
    std::optional<std::string> imagePath;  // none: the path cannot be read
    std::optional<std::string> shown;      // none: the box keeps the picked name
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
    editor->clickRowButton(RowKind::Action, 1);
    // Row 1 would resolve nothing: a pick that read the wrong row shows it.
    editor->setChoice(RowKind::Action, 1, 1);
    editor->setChoice(RowKind::Action, 2, c.kind);
    // The box shows the picked item's name before the pick is handled.
    editor->setText(RowKind::Action, 2, "alpha");

    EXPECT_EQ(editor->pickActionProcess(2, 77), c.shown);

    EXPECT_EQ(rows(RowKind::Action)[1].text, c.shown.value_or("alpha"));
    EXPECT_EQ(rows(RowKind::Action)[0].text, "");
    EXPECT_EQ(messages.infos,
              c.message ? std::vector<std::string>{kPathMessage} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Picks, ProcessPickTest,
    ::testing::Values(
        PickCase{"StartTakesTheFullPath", 0, "/opt/alpha/alpha", "/opt/alpha/alpha", false},
        PickCase{"LowPrivilegeStartTakesTheTrimmedPath", 2, " /opt/a b/alpha\xE3\x80\x80",
                 "/opt/a b/alpha", false},
        PickCase{"WindowsFormOfPath", 0, "C:\\Tools\\alpha", "C:\\Tools\\alpha", false},
        PickCase{"EndKeepsTheName", 1, "/opt/alpha/alpha", std::nullopt, false},
        PickCase{"UnreadablePath", 0, std::nullopt, std::nullopt, true},
        PickCase{"BlankPath", 2, "  ", std::nullopt, true},
        PickCase{"PathWithoutSeparator", 0, "alpha", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProcessPickerTest, PicksInRowsThatAreNotThereDoNothing) {
    platform.imagePaths[77] = "/opt/alpha/alpha";
    open(0);
    for (std::int32_t row : {0, 2}) {
        EXPECT_EQ(editor->pickActionProcess(row, 77), std::nullopt) << row;
    }
    EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});
    EXPECT_TRUE(messages.infos.empty());
}

}  // namespace
}  // namespace vardex::testing

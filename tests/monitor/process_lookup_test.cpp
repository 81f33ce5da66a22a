#include "monitor/process_lookup.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/fake_process_platform.h"

namespace vardex {
namespace {

using testing::FakeProcessPlatform;

class ProcessLookupTest : public ::testing::Test {
protected:
    FakeProcessPlatform platform;
    ProcessLookup lookup{platform};
};

TEST_F(ProcessLookupTest, SnapshotReportsChangesOfTheSetOnly) {
    platform.add("a.exe", 10);
    platform.add("b.exe", 11);
    EXPECT_TRUE(lookup.takeSnapshot()) << "first snapshot after start is a change";
    EXPECT_FALSE(lookup.takeSnapshot()) << "nothing started or ended";

    // Same set in another order is no change, and lastSnapshot keeps its order.
    std::swap(platform.processes[0], platform.processes[1]);
    EXPECT_FALSE(lookup.takeSnapshot());
    EXPECT_EQ(lookup.lastSnapshot().front().exeName, "a.exe");

    // One ends and another of the same name starts: count equal, still a change.
    platform.remove(11);
    platform.add("b.exe", 12);
    EXPECT_TRUE(lookup.takeSnapshot());
    ASSERT_EQ(lookup.lastSnapshot().size(), 2u);

    // Names compare byte for byte here: a new letter case under the same identifier is a change.
    platform.processes[0].exeName = "A.EXE";
    EXPECT_TRUE(lookup.takeSnapshot());

    lookup.clearLastSnapshot();
    EXPECT_TRUE(lookup.takeSnapshot());
}

TEST_F(ProcessLookupTest, SnapshotLeavesOutKernelThreadsZombiesAndRepeats) {
    platform.add("kworker/0:1", 3, false, true);
    platform.add("game.exe", 20);
    platform.add("defunct", 21, true);
    platform.add("game.exe", 22);
    platform.add("game.exe", 20);  // the same pair twice
    ASSERT_TRUE(lookup.takeSnapshot());
    const ProcessSnapshot expected = {{"game.exe", 20}, {"game.exe", 22}};
    EXPECT_EQ(lookup.lastSnapshot(), expected);

    // A zombie appearing or a kernel thread ending is no change for the rules.
    platform.remove(3);
    platform.add("other", 23, true);
    EXPECT_FALSE(lookup.takeSnapshot());
}

TEST_F(ProcessLookupTest, FailedEnumerationIsAnEmptySet) {
    platform.add("a.exe", 10);
    ASSERT_TRUE(lookup.takeSnapshot());
    platform.processes.clear();
    EXPECT_TRUE(lookup.takeSnapshot());
    EXPECT_TRUE(lookup.lastSnapshot().empty());
    std::string name = "a.exe";
    EXPECT_FALSE(lookup.isProcessRunning(name));
    EXPECT_EQ(lookup.findProcessId("a.exe"), 0);
}

struct NameCase {
    const char* query;
    bool found;
    const char* loweredQuery;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.query << '"';
}

class LookupNameTest : public ProcessLookupTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LookupNameTest, MatchesLetterCaseAsideAndLowersTheCallersNameOnlyWhereAsked) {
    platform.add("notepad.exe", 30);
    platform.add("Game.EXE", 31);
    platform.add("游戏.exe", 32);
    platform.add("dead.exe", 33, true);
    platform.add("kthreadd", 2, false, true);
    for (const NameSpelling spelling : {NameSpelling::Lowered, NameSpelling::AsWritten}) {
        ProcessLookup lookup(platform, spelling);
        std::string name = GetParam().query;
        EXPECT_EQ(lookup.isProcessRunning(name), GetParam().found) << GetParam().query;
        EXPECT_EQ(name,
                  spelling == NameSpelling::Lowered ? GetParam().loweredQuery : GetParam().query);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookupNameTest,
    ::testing::Values(NameCase{"NOTEPAD.EXE", true, "notepad.exe"},
                      NameCase{"notepad.exe", true, "notepad.exe"},
                      NameCase{"game.exe", true, "game.exe"},
                      NameCase{"游戏.EXE", true, "游戏.exe"}, NameCase{"游戏", false, "游戏"},
                      NameCase{"notepad", false, "notepad"},
                      NameCase{"dead.exe", false, "dead.exe"},  // zombies never count
                      NameCase{"kthreadd", true, "kthreadd"},   // lookups see every process
                      NameCase{"", false, ""}));

TEST_F(ProcessLookupTest, FindProcessIdGivesTheFirstInEnumerationOrder) {
    platform.add("twin.exe", 50);
    platform.add("TWIN.exe", 40);
    EXPECT_EQ(lookup.findProcessId("Twin.Exe"), 50);
    EXPECT_EQ(lookup.findProcessId("none"), 0);
}

TEST_F(ProcessLookupTest, SharedLookupsEnumerateOnceUntilInvalidated) {
    platform.add("a", 10);
    std::string name = "a";
    lookup.isProcessRunning(name);
    lookup.isProcessRunning(name);
    EXPECT_EQ(platform.enumerations, 2) << "outside a batch every lookup is fresh";

    lookup.beginSharedLookups();
    lookup.isProcessRunning(name);
    lookup.findProcessId("a");
    EXPECT_EQ(platform.enumerations, 3);
    platform.remove(10);
    lookup.invalidateSharedLookups();
    EXPECT_FALSE(lookup.isProcessRunning(name));
    EXPECT_EQ(platform.enumerations, 4);
    lookup.endSharedLookups();
    lookup.isProcessRunning(name);
    EXPECT_EQ(platform.enumerations, 5);
}

// A batch that begins right after a snapshot that found a change takes that snapshot's
// enumeration; after a snapshot without change, or once anything else enumerated, it may not.
TEST_F(ProcessLookupTest, SharedLookupsStartFromTheSnapshotThatFoundAChange) {
    platform.add("a", 10, /*zombie=*/false, /*kernel=*/true);
    platform.add("z", 11, /*zombie=*/true);
    platform.add("x", 12);
    std::string name = "a";
    ASSERT_TRUE(lookup.takeSnapshot());
    lookup.beginSharedLookups();
    EXPECT_TRUE(lookup.isProcessRunning(name)) << "the lookups still see every process";
    name = "z";
    EXPECT_FALSE(lookup.isProcessRunning(name)) << "and still pass over zombies";
    lookup.endSharedLookups();
    EXPECT_EQ(platform.enumerations, 1);

    ASSERT_FALSE(lookup.takeSnapshot());
    lookup.beginSharedLookups();
    lookup.findProcessId("a");
    lookup.endSharedLookups();
    EXPECT_EQ(platform.enumerations, 3) << "no change: the batch enumerates for itself";

    platform.add("b", 13);
    ASSERT_TRUE(lookup.takeSnapshot());
    lookup.findProcessId("b");  // outside a batch: fresh, and the snapshot's list is stale now
    lookup.beginSharedLookups();
    lookup.findProcessId("b");
    lookup.endSharedLookups();
    EXPECT_EQ(platform.enumerations, 6);
}

}  // namespace
}  // namespace vardex

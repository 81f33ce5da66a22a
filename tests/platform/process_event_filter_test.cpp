/*
 * Runs scripted sequences of process events through ProcessEventFilter and checks, step by step,
 * whether the filter reported each event as mattering. Helper functions build each event as a
 * tagged Step, and the test dispatches on its Op to named, forked, ended, resync or setNames.
 * Every case starts from a new filter given that case's names, so state carries only across the
 * steps of one case.
 */
#include "platform/process_event_filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vardex {
namespace {

// One event fed to the filter and whether it should matter.
struct Step {
    // Op decides which filter call a step makes; Resync and Rename calls return nothing the test
    // reads.
    enum class Op { Named, Forked, Ended, Resync, Rename };
    Op op;
    std::int32_t pid = 0;
    std::int32_t other = 0;  // the parent of a fork
    std::string name;
    bool matters = false;
    std::vector<std::pair<std::int32_t, std::string>> running = {};  // of a resync
};

Step named(std::int32_t pid, std::string name, bool matters) {
    return {Step::Op::Named, pid, 0, std::move(name), matters};
}
Step forked(std::int32_t parent, std::int32_t child, bool matters) {
    // The child goes into pid and the parent into other, so the dispatch below calls
    // forked(parent, child) in the filter's own order.
    return {Step::Op::Forked, child, parent, {}, matters};
}
Step ended(std::int32_t pid, bool matters) {
    return {Step::Op::Ended, pid, 0, {}, matters};
}
Step resync(std::vector<std::pair<std::int32_t, std::string>> running) {
    return {Step::Op::Resync, 0, 0, {}, false, std::move(running)};
}
// The names change; what was known is forgotten until the resync that follows.
Step watch(std::string names) {
    // The single string becomes a one-element name list, replacing all names watched before.
    return {Step::Op::Rename, 0, 0, std::move(names), false};
}

struct FilterCase {
    const char* label;
    std::vector<std::string> names;
    std::vector<Step> steps;
};

// Lets gtest print a failing case by its label instead of by the struct's raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.label;
}

class ProcessEventFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ProcessEventFilterTest, ReportsOnlyWhatChangesTheProcessesOfWatchedNames) {
    const FilterCase& c = GetParam();
    // The kernel of Linux cuts names at 15 bytes.
    ProcessEventFilter filter(15);
    filter.setNames(c.names);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // Stays false for Resync and Rename, so those steps must expect false; the resync and
        // watch helpers build them that way.
        bool matters = false;
        switch (step.op) {
            case Step::Op::Named:
                matters = filter.named(step.pid, step.name);
                break;
            case Step::Op::Forked:
                matters = filter.forked(step.other, step.pid);
                break;
            case Step::Op::Ended:
                matters = filter.ended(step.pid);
                break;
            case Step::Op::Resync:
                filter.resync(step.running);
                break;
            case Step::Op::Rename:
                filter.setNames({step.name});
                break;
        }
        // Steps are counted from 1 in the message, matching their order in the case list.
        EXPECT_EQ(matters, step.matters) << "step " << i + 1;
    }
}

// In case 3, renaming pid 20 from "game.exe" to "GAME.exe" expects false, because it is still
// watched, while leaving for "launcher" expects true. In case 5, "averyverylongna" is exactly the
// first 15 bytes of a watched name, so it matches, but "averyvery" is shorter than 15 bytes and
// does not.
INSTANTIATE_TEST_SUITE_P(
    Events, ProcessEventFilterTest,
    ::testing::Values(
        FilterCase{"start and end of a watched name, letter case aside",
                   {"game.exe"},
                   {named(10, "Game.EXE", true), ended(10, true), ended(10, false)}},
        FilterCase{
            "other names never matter",
            {"game.exe"},
            {named(11, "bash", false), forked(11, 12, false), ended(12, false), ended(11, false)}},
        FilterCase{"a process that takes a watched name and leaves it again",
                   {"game.exe"},
                   {named(20, "wine-preloader", false), named(20, "game.exe", true),
                    named(20, "GAME.exe", false), named(20, "launcher", true), ended(20, false)}},
        FilterCase{"a process that goes from one watched name to another",
                   {"launcher", "game.exe"},
                   {named(21, "launcher", true), named(21, "game.exe", true), ended(21, true)}},
        FilterCase{
            "names cut at 15 bytes match the watched names they begin",
            {"averyverylongname.exe", "short"},
            {named(30, "averyverylongna", true), named(31, "averyverylongnX", false),
             named(32, "averyvery", false), named(33, "shor", false), named(34, "short", true)}},
        FilterCase{"copies of a watched process are processes of that name",
                   {"game.exe"},
                   {named(40, "game.exe", true), forked(40, 41, true), forked(41, 42, true),
                    ended(41, true), named(42, "helper", true), ended(42, false)}},
        FilterCase{"after lost events only what runs now is known",
                   {"game.exe"},
                   // 50 ended and 51 started while events were lost.
                   {named(50, "game.exe", true), resync({{51, "game.exe"}, {52, "bash"}}),
                    ended(50, false), ended(52, false), ended(51, true)}},
        FilterCase{
            "new names forget the processes of the old ones",
            {"game.exe"},
            {named(60, "game.exe", true), watch("other.exe"), ended(60, false),
             resync({{61, "other.exe"}, {62, "game.exe"}}), ended(62, false), ended(61, true)}},
        FilterCase{"no names, or only empty ones, watch nothing",
                   {"", ""},
                   {named(70, "", false), named(71, "game.exe", false), ended(71, false)}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        // Labels contain spaces and commas, which gtest does not allow in test names, so cases are
        // named "case1", "case2" and so on by position.
        return "case" + std::to_string(info.index + 1);
    });

}  // namespace
}  // namespace vardex

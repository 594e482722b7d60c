// DebugPrint through the import library, as a C++ host compiled against
// plugin_launcher.h uses it. Hosts create the object themselves, so its
// layout is part of the interface, and the library must never read the flag.
#include "launcher/plugin_launcher.h"
#include "tests/launcher/launcher_test_support.h"

#include <vector>

namespace {

using namespace vexa::test;

static_assert(sizeof(DebugPrint) == sizeof(bool), "hosts allocate a DebugPrint as the flag alone");

// Static storage is zero-filled before any code runs; the library has no
// constructor that could set it otherwise.
DebugPrint staticPrint;

TEST(DebugPrint, AnObjectOfStaticStorageStartsWithTheFlagOff) {
    EXPECT_FALSE(staticPrint.getPrintFlag());
}

TEST(DebugPrint, GetAnswersWhatSetStored) {
    DebugPrint print;
    for (const bool flag : {true, false, true}) {
        print.setPrintFlag(flag);
        EXPECT_EQ(print.getPrintFlag(), flag);
    }
}

TEST(DebugPrint, AssignmentCopiesTheFlagBothWaysAndLeavesTheSourceAlone) {
    DebugPrint source;
    DebugPrint target;
    for (const bool flag : {true, false}) {
        source.setPrintFlag(flag);
        target.setPrintFlag(!flag);

        DebugPrint& result = (target = source);

        EXPECT_EQ(&result, &target);
        EXPECT_EQ(target.getPrintFlag(), flag);
        EXPECT_EQ(source.getPrintFlag(), flag);
    }
}

TEST(DebugPrint, SelfAssignmentKeepsTheFlag) {
    DebugPrint print;
    // Through a reference, as self-assignment happens in real code.
    const DebugPrint& alias = print;
    for (const bool flag : {true, false}) {
        print.setPrintFlag(flag);
        EXPECT_EQ(&(print = alias), &print);
        EXPECT_EQ(print.getPrintFlag(), flag);
    }
}

// A host's DebugPrint may sit between other members; the library's members
// must write the one byte the host's header gives it and nothing beside it.
TEST(DebugPrint, MembersTouchNoByteOutsideTheObject) {
    struct Neighbours {
        unsigned char before;
        DebugPrint print;
        unsigned char after;
    };
    Neighbours host;
    Neighbours other;
    host.before = other.before = 0x5A;
    host.after = other.after = 0xA5;
    other.print.setPrintFlag(true);

    host.print.setPrintFlag(true);
    host.print.setPrintFlag(false);
    host.print = other.print;

    EXPECT_TRUE(host.print.getPrintFlag());
    EXPECT_EQ(host.before, 0x5A);
    EXPECT_EQ(host.after, 0xA5);
    EXPECT_EQ(other.before, 0x5A);
    EXPECT_EQ(other.after, 0xA5);
}

// The flag is the host's alone: a launch logs and answers the same with it on or off.
class DebugPrintAndLaunch : public LauncherTest {};

TEST_F(DebugPrintAndLaunch, TheFlagChangesNothingInALaunch) {
    writeRegister({{1, inProgramFolder(GoodPlugin), {"InProcess"}}});
    DebugPrint print;
    std::vector<std::vector<LogLine>> logs;
    for (const bool flag : {true, false}) {
        print.setPrintFlag(flag);
        ASSERT_TRUE(log_.start());

        EXPECT_TRUE(runPlugin(1, 0, 0)) << "print flag " << flag;
        logs.push_back(log_.lines());
    }

    const std::vector<LogLine> expected = {messageLine("loadInProc"),
                                           debugLine("LoadLibrary-" + inProgramFolder(GoodPlugin))};
    EXPECT_EQ(logs[0], expected);
    EXPECT_EQ(logs[1], expected);
    EXPECT_EQ(launchCalls(GoodPlugin), "create;init;run;create;init;run;");
}

}  // namespace

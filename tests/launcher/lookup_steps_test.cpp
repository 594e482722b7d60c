// The steps the register lookup reports to an observer: which ones, in which
// order, about which element, for registers whose walk is known; and the
// answer with an observer is the answer without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/plugin_register.h"
#include "launcher/run_plugin_arguments.h"

namespace vexa {
namespace {

using Kind = LookupStep::Kind;

// A copy of a reported step that owns its strings. The defaults let an expected step name just the
// fields that matter for its kind, but the others are compared as well: a step that should carry
// no offset fails if it reports one other than 0.
struct Step {
    Step(Kind stepKind, std::int32_t stepOffset = 0, std::string stepText = {}, std::string stepPath = {},
         bool isAbsolute = false)
        : kind(stepKind), offset(stepOffset), text(std::move(stepText)), path(std::move(stepPath)),
          absolute(isAbsolute) {}

    Kind kind;
    std::int32_t offset;
    std::string text;
    std::string path;
    bool absolute;

    bool operator==(const Step& other) const {
        return kind == other.kind && offset == other.offset && text == other.text && path == other.path &&
               absolute == other.absolute;
    }
};

// The kind is printed as its number in the enumeration, so a failure message has to be read
// against the declaration of LookupStep::Kind.
std::ostream& operator<<(std::ostream& os, const Step& step) {
    return os << "{kind " << static_cast<int>(step.kind) << ", offset " << step.offset << ", text \"" << step.text
              << "\", path \"" << step.path << "\", absolute " << step.absolute << "}";
}

// The observer's callback. The context must point to a std::vector<Step>, as the cast checks
// nothing. Text and path are copied, so the recorded steps do not depend on the lookup's own
// buffers after the call.
void record(void* context, const LookupStep& step) {
    static_cast<std::vector<Step>*>(context)->push_back(
        Step{step.kind, step.offset, std::string(step.text), std::string(step.path), step.absolute});
}

// Used only to build paths: the tests that pass it hand the register over as text, so the
// directory need not exist.
constexpr const char* InstallDirectory = "D:\\Inst";

// Four entries, each passed over for its own reason unless its number is
// asked for; the last has RunModes before and after its FullPath.
const std::string MixedRegister =
    "<List>"
    "<Plugin id=\"a\"><FullPath>a.dll</FullPath></Plugin>"
    "<Plugin id=\"b\"><Num>99999999999</Num></Plugin>"
    "<Plugin id=\"c\"><Num>2</Num></Plugin>"
    "<Plugin id=\"d\"><RunMode>OutProcess</RunMode><Num>1</Num><FullPath>m.dll</FullPath>"
    "<RunMode>Bogus</RunMode><RunMode>InProcess</RunMode><RunMode>OutProcess</RunMode></Plugin>"
    "</List>";

// The expected offset of an element is the position of its opening "<": in "<L><Plugin>" the
// marker "<Plugin" is at 3. A missing marker fails the test but does not stop it, and the offset
// becomes -1.
std::int32_t at(const std::string& text, const char* marker) {
    const std::size_t found = text.find(marker);
    EXPECT_NE(found, std::string::npos) << marker;
    return static_cast<std::int32_t>(found);
}

// Needed where a marker occurs more than once: MixedRegister has "<RunMode>OutProcess" both before
// and after the FullPath, and at would find the first. Unlike at, it does not report a missing
// marker.
std::int32_t lastAt(const std::string& text, const char* marker) {
    return static_cast<std::int32_t>(text.rfind(marker));
}

// The steps are the whole expected sequence, so a missing, extra or reordered step fails the case.
struct StepsCase {
    const char* name;
    std::string registerText;
    int number;
    int selector;
    bool found;
    std::vector<Step> steps;
};

std::vector<StepsCase> stepsCases() {
    const std::string& m = MixedRegister;
    const std::vector<Step> passedABC = {
        {Kind::EntryWithoutNumber, at(m, "<Plugin id=\"a\"")},
        {Kind::EntryNumberOutOfRange, at(m, "<Plugin id=\"b\"")},
        {Kind::EntryOtherNumber, at(m, "<Plugin id=\"c\"")},
    };
    const Step chosenD{Kind::EntryChosen, at(m, "<Plugin id=\"d\"")};
    const Step pathOfD{Kind::ModulePathResolved, 0, "m.dll", "D:\\Inst\\m.dll", false};

    std::vector<Step> outOnly = passedABC;
    outOnly.insert(outOnly.end(), {chosenD,
                                   pathOfD,
                                   {Kind::UnknownRunMode, at(m, "<RunMode>Bogus"), "Bogus"},
                                   {Kind::RefusedRunMode, at(m, "<RunMode>InProcess"), "InProcess"},
                                   {Kind::AcceptedRunMode, lastAt(m, "<RunMode>OutProcess"), "OutProcess"}});
    std::vector<Step> inOnly = passedABC;
    inOnly.insert(inOnly.end(), {chosenD,
                                 pathOfD,
                                 {Kind::UnknownRunMode, at(m, "<RunMode>Bogus"), "Bogus"},
                                 {Kind::AcceptedRunMode, at(m, "<RunMode>InProcess"), "InProcess"}});
    std::vector<Step> forced = passedABC;
    forced.insert(forced.end(), {chosenD, pathOfD, {Kind::ForcedInProcess}});
    std::vector<Step> noMatch = passedABC;
    noMatch.insert(noMatch.end(), {{Kind::EntryOtherNumber, chosenD.offset}, {Kind::NoMatchingEntry}});

    const std::string absolute = "<L><Plugin><Num>3</Num><FullPath>C:\\P\\x.dll</FullPath></Plugin></L>";
    const std::string pathless = "<L><Plugin><Num>3</Num><RunMode>InProcess</RunMode></Plugin></L>";
    return {
        {"selector out only: the RunModes after FullPath until one is accepted", m, 1, OutOfProcessOnly, true, outOnly},
        {"selector in only", m, 1, InProcessOnly, true, inOnly},
        {"forced in-process reads no RunMode", m, 1, ForcedInProcess, true, forced},
        {"no entry has the number", m, 5, AnyRunMode, false, noMatch},
        {"absolute FullPath and no RunMode",
         absolute,
         3,
         AnyRunMode,
         false,
         {{Kind::EntryChosen, at(absolute, "<Plugin")},
          {Kind::ModulePathResolved, 0, "C:\\P\\x.dll", "C:\\P\\x.dll", true},
          {Kind::NoRunModeAccepted}}},
        {"chosen entry without FullPath",
         pathless,
         3,
         AnyRunMode,
         false,
         {{Kind::EntryChosen, at(pathless, "<Plugin")}, {Kind::NoModulePath}}},
        {"root without Plugin child", "<L><Other/></L>", 1, AnyRunMode, false, {{Kind::NoEntry}}},
        {"two top-level elements", "<L/><M/>", 1, AnyRunMode, false, {{Kind::InvalidDocument}}},
    };
}

TEST(LookupStepsTest, EachStepIsReportedInTheLookupsOrder) {
    const PluginRegister pluginRegister;
    for (const StepsCase& c : stepsCases()) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, because record only appends.
        std::vector<Step> steps;
        const LookupObserver observer{record, &steps};
        std::string observedPath;
        bool observedInProcess = false;
        const bool observedFound = pluginRegister.lookupInText(c.registerText.c_str(), InstallDirectory, c.number,
                                                               c.selector, observedPath, observedInProcess, &observer);
        EXPECT_EQ(observedFound, c.found);
        EXPECT_EQ(steps, c.steps);

        std::string path;
        bool inProcess = false;
        // The same lookup without an observer. Path and mode are compared for the failing cases
        // too, so whatever a failed lookup leaves in them must not depend on the observer.
        EXPECT_EQ(pluginRegister.lookupInText(c.registerText.c_str(), InstallDirectory, c.number, c.selector, path,
                                              inProcess),
                  observedFound);
        EXPECT_EQ(path, observedPath);
        EXPECT_EQ(inProcess, observedInProcess);
    }
}

TEST(LookupStepsTest, AnUnreadableRegisterIsOneStep) {
    std::vector<Step> steps;
    const LookupObserver observer{record, &steps};
    std::string path;
    bool inProcess = false;
    EXPECT_FALSE(PluginRegister().lookup("no such install directory", 1, AnyRunMode, path, inProcess, &observer));
    EXPECT_EQ(steps, std::vector<Step>{{Kind::RegisterUnreadable}});
}

TEST(LookupStepsTest, AnObserverWithoutAReportHearsNothingAndChangesNothing) {
    const LookupObserver silent{nullptr, nullptr};
    std::string path;
    bool inProcess = false;
    EXPECT_TRUE(PluginRegister().lookupInText(MixedRegister.c_str(), InstallDirectory, 1, AnyRunMode, path, inProcess,
                                              &silent));
    EXPECT_EQ(path, "D:\\Inst\\m.dll");
    EXPECT_TRUE(inProcess);
}

}  // namespace
}  // namespace vexa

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
#include "launcher/run_selector.h"

namespace vexa {
namespace {

using Kind = LookupStep::Kind;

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

std::ostream& operator<<(std::ostream& os, const Step& step) {
    return os << "{kind " << static_cast<int>(step.kind) << ", offset " << step.offset << ", text \"" << step.text
              << "\", path \"" << step.path << "\", absolute " << step.absolute << "}";
}

void record(void* context, const LookupStep& step) {
    static_cast<std::vector<Step>*>(context)->push_back(
        Step{step.kind, step.offset, std::string(step.text), std::string(step.path), step.absolute});
}

constexpr const char* installDirectory = "D:\\Inst";

// Four entries, each passed over for its own reason unless its number is
// asked for; the last has RunModes before and after its FullPath.
const std::string mixedRegister =
    "<List>"
    "<Plugin id=\"a\"><FullPath>a.dll</FullPath></Plugin>"
    "<Plugin id=\"b\"><Num>99999999999</Num></Plugin>"
    "<Plugin id=\"c\"><Num>2</Num></Plugin>"
    "<Plugin id=\"d\"><RunMode>OutProcess</RunMode><Num>1</Num><FullPath>m.dll</FullPath>"
    "<RunMode>Bogus</RunMode><RunMode>InProcess</RunMode><RunMode>OutProcess</RunMode></Plugin>"
    "</List>";

std::int32_t at(const std::string& text, const char* marker) {
    const std::size_t found = text.find(marker);
    EXPECT_NE(found, std::string::npos) << marker;
    return static_cast<std::int32_t>(found);
}

std::int32_t lastAt(const std::string& text, const char* marker) {
    return static_cast<std::int32_t>(text.rfind(marker));
}

struct StepsCase {
    const char* name;
    std::string registerText;
    int number;
    int selector;
    bool found;
    std::vector<Step> steps;
};

std::vector<StepsCase> stepsCases() {
    const std::string& m = mixedRegister;
    const std::vector<Step> passedABC = {
        {Kind::entryWithoutNumber, at(m, "<Plugin id=\"a\"")},
        {Kind::entryNumberOutOfRange, at(m, "<Plugin id=\"b\"")},
        {Kind::entryOtherNumber, at(m, "<Plugin id=\"c\"")},
    };
    const Step chosenD{Kind::entryChosen, at(m, "<Plugin id=\"d\"")};
    const Step pathOfD{Kind::modulePathResolved, 0, "m.dll", "D:\\Inst\\m.dll", false};

    std::vector<Step> outOnly = passedABC;
    outOnly.insert(outOnly.end(), {chosenD, pathOfD, {Kind::unknownRunMode, at(m, "<RunMode>Bogus"), "Bogus"},
                                   {Kind::refusedRunMode, at(m, "<RunMode>InProcess"), "InProcess"},
                                   {Kind::acceptedRunMode, lastAt(m, "<RunMode>OutProcess"), "OutProcess"}});
    std::vector<Step> inOnly = passedABC;
    inOnly.insert(inOnly.end(), {chosenD, pathOfD, {Kind::unknownRunMode, at(m, "<RunMode>Bogus"), "Bogus"},
                                 {Kind::acceptedRunMode, at(m, "<RunMode>InProcess"), "InProcess"}});
    std::vector<Step> forced = passedABC;
    forced.insert(forced.end(), {chosenD, pathOfD, {Kind::forcedInProcess}});
    std::vector<Step> noMatch = passedABC;
    noMatch.insert(noMatch.end(), {{Kind::entryOtherNumber, chosenD.offset}, {Kind::noMatchingEntry}});

    const std::string absolute = "<L><Plugin><Num>3</Num><FullPath>C:\\P\\x.dll</FullPath></Plugin></L>";
    const std::string pathless = "<L><Plugin><Num>3</Num><RunMode>InProcess</RunMode></Plugin></L>";
    return {
        {"selector out only: the RunModes after FullPath until one is accepted", m, 1,
         run_selector::outProcessOnly, true, outOnly},
        {"selector in only", m, 1, run_selector::inProcessOnly, true, inOnly},
        {"forced in-process reads no RunMode", m, 1, run_selector::forceInProcess, true, forced},
        {"no entry has the number", m, 5, run_selector::anyMode, false, noMatch},
        {"absolute FullPath and no RunMode", absolute, 3, run_selector::anyMode, false,
         {{Kind::entryChosen, at(absolute, "<Plugin")},
          {Kind::modulePathResolved, 0, "C:\\P\\x.dll", "C:\\P\\x.dll", true},
          {Kind::noRunModeAccepted}}},
        {"chosen entry without FullPath", pathless, 3, run_selector::anyMode, false,
         {{Kind::entryChosen, at(pathless, "<Plugin")}, {Kind::noModulePath}}},
        {"root without Plugin child", "<L><Other/></L>", 1, run_selector::anyMode, false, {{Kind::noEntry}}},
        {"two top-level elements", "<L/><M/>", 1, run_selector::anyMode, false, {{Kind::invalidDocument}}},
    };
}

TEST(LookupStepsTest, EachStepIsReportedInTheLookupsOrder) {
    const PluginRegister pluginRegister;
    for (const StepsCase& c : stepsCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps;
        const LookupObserver observer{record, &steps};
        std::string observedPath;
        bool observedInProcess = false;
        const bool observedFound = pluginRegister.lookupInText(c.registerText.c_str(), installDirectory, c.number,
                                                               c.selector, observedPath, observedInProcess, &observer);
        EXPECT_EQ(observedFound, c.found);
        EXPECT_EQ(steps, c.steps);

        std::string path;
        bool inProcess = false;
        EXPECT_EQ(pluginRegister.lookupInText(c.registerText.c_str(), installDirectory, c.number, c.selector, path,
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
    EXPECT_FALSE(PluginRegister().lookup("no such install directory", 1, run_selector::anyMode, path, inProcess,
                                         &observer));
    EXPECT_EQ(steps, std::vector<Step>{{Kind::registerUnreadable}});
}

TEST(LookupStepsTest, AnObserverWithoutAReportHearsNothingAndChangesNothing) {
    const LookupObserver silent{nullptr, nullptr};
    std::string path;
    bool inProcess = false;
    EXPECT_TRUE(PluginRegister().lookupInText(mixedRegister.c_str(), installDirectory, 1, run_selector::anyMode, path,
                                              inProcess, &silent));
    EXPECT_EQ(path, "D:\\Inst\\m.dll");
    EXPECT_TRUE(inProcess);
}

}  // namespace
}  // namespace vexa

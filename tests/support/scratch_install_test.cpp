// The scratch install shared by tests and benchmarks: where its register
// lies, that it reports a failed step through the caller's policy, and that
// nothing of it is left behind.
#include "support/scratch_install.h"
#include "launcher/plugin_register.h"
#include "support/register_text.h"
#include "tests/helpers/test_failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::support {
namespace {

std::string fileBytes(const std::string& path) {
    // Binary mode keeps carriage returns and other odd bytes as they lie on disk. A file that
    // cannot be opened gives an empty string, just as an empty file does.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path) {
    std::error_code ignored;
    // The overload with an error code returns false on a failed query instead of throwing.
    return std::filesystem::exists(std::filesystem::path(path), ignored);
}

TEST(ScratchInstall, HoldsTheRegisterWhereTheLookupLooksAndTakesItAlong) {
    // Both paths are copied out here because they are checked after the scratch install has been
    // destroyed.
    std::string directory;
    std::string registerPath;
    {
        ScratchInstall scratch(failTheTest);
        ASSERT_TRUE(scratch.create("vexa_support"));
        directory = scratch.directory();
        registerPath = scratch.registerPath();
        EXPECT_EQ(registerPath, directory + "\\PluginsRegisterList.xml");
        // The length is explicit because the text holds a NUL, at which a plain C string would end
        // after 5 bytes: 3 for the tag, 4 odd bytes and 4 for the closing tag make 11.
        const std::string bytes("<a>\r\n\0\xFF</a>", 11);
        ASSERT_TRUE(scratch.writeRegister(bytes));
        EXPECT_EQ(fileBytes(registerPath), bytes);
        // Shorter than the 11 bytes before it, so a write that appended or left the old tail in
        // place would show.
        ASSERT_TRUE(scratch.writeRegister("short"));
        EXPECT_EQ(fileBytes(registerPath), "short");
        scratch.removeRegister();
        EXPECT_FALSE(exists(registerPath));
        // Puts a register back after the removal above, so that the destructor has a file to take
        // away and the last check means something.
        ASSERT_TRUE(scratch.writeRegister("again"));
    }
    EXPECT_FALSE(exists(directory));
    EXPECT_FALSE(exists(registerPath));
}

TEST(ScratchInstall, NeverSharesADirectoryWithAnotherOfTheSameName) {
    // Both live at once, so the first directory still exists when the second is created.
    ScratchInstall first(failTheTest);
    ScratchInstall second(failTheTest);
    ASSERT_TRUE(first.create("vexa_support_twice"));
    ASSERT_TRUE(second.create("vexa_support_twice"));
    EXPECT_NE(first.directory(), second.directory());
}

TEST(ScratchInstall, ReportsAFailedStepThroughTheCallersPolicy) {
    std::vector<std::string> problems;
    // The policy holds a reference to the list, which is therefore declared first and outlives the
    // install.
    ScratchInstall scratch([&problems](const std::string& problem) { problems.push_back(problem); });
    // A prefix that names a folder which is not there.
    EXPECT_FALSE(scratch.create("no_such_folder_of_vexa/scratch"));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no scratch directory under"), std::string::npos) << problems[0];
    EXPECT_EQ(scratch.directory(), "");

    // A failed create leaves the object usable: the same one now succeeds.
    ASSERT_TRUE(scratch.create("vexa_support_report"));
    ASSERT_TRUE(scratch.createSubdirectory("Plugins"));
    // The name is taken by the call before, so this one fails. The count going from 1 to 2 also
    // shows that the two successful steps reported nothing.
    EXPECT_FALSE(scratch.createSubdirectory("Plugins"));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[1].find("Plugins"), std::string::npos) << problems[1];
}

TEST(ScratchInstall, PoliciesOfProgramsWithoutATestFramework) {
    std::string kept;
    ScratchInstall keeping(keepProblemIn(kept));
    EXPECT_FALSE(keeping.create("no_such_folder_of_vexa/scratch"));
    EXPECT_NE(kept.find("no scratch directory under"), std::string::npos) << kept;

    ScratchInstall throwing(throwProblem);
    // The policy's exception passes out through create, so there is no result to test.
    EXPECT_THROW(throwing.create("no_such_folder_of_vexa/scratch"), std::runtime_error);
}

TEST(RegisterText, DocumentOfEntriesIsWhatTheLookupReads) {
    // Entry 7 lists two modes, whose order is kept; entry 8 lists none and gets no RunMode
    // element.
    const std::string text = registerDocument({{7, "Plugins\\A.dll", {"OutProcess", "InProcess"}}, {8, "B.dll", {}}});
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<PluginsRegisterList>\n"
              "  <Plugin><Num>7</Num><FullPath>Plugins\\A.dll</FullPath><RunMode>OutProcess</RunMode>"
              "<RunMode>InProcess</RunMode></Plugin>\n"
              "  <Plugin><Num>8</Num><FullPath>B.dll</FullPath></Plugin>\n"
              "</PluginsRegisterList>\n");
    std::string modulePath;
    bool inProcess = false;
    ASSERT_TRUE(PluginRegister{}.lookupInText(text.c_str(), "C:\\Vexa", 7, 0, modulePath, inProcess));
    EXPECT_EQ(modulePath, "C:\\Vexa\\Plugins\\A.dll");
    EXPECT_FALSE(inProcess);
}

}  // namespace
}  // namespace vexa::support

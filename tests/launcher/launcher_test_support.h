// What the launcher's tests share: a scratch registry standing in for
// HKEY_LOCAL_MACHINE, the log file read back line by line, and the launcher
// and test plugins reached the way a host reaches them, through LoadLibraryA
// and GetProcAddress. The scratch install directory, the register texts and
// the program's folder come from the support library.
#pragma once

#include "owners/unique_handle.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "support/win32/program_folder.h"
#include "support/win32/temporary_folder.h"
#include "tests/helpers/test_failure.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vexa::test {

using support::absolutePath;
using support::failTheTest;
using support::inProgramFolder;
using support::programFolder;
using support::registerDocument;
using support::RegisterEntry;
using support::ScratchInstall;
using support::temporaryFolder;

// The test plugin modules in the bin folder.
inline constexpr const char* GoodPlugin = "TestPluginGood.dll";
inline constexpr const char* InitFailsPlugin = "TestPluginInitFails.dll";
inline constexpr const char* RunFailsPlugin = "TestPluginRunFails.dll";
inline constexpr const char* NullFactoryPlugin = "TestPluginNullFactory.dll";
inline constexpr const char* MisnamedFactoryPlugin = "TestPluginMisnamedFactory.dll";

// The register file of an install directory.
inline constexpr const char* RegisterFileName = "PluginsRegisterList.xml";

// The sample install as the build lays it out, beside the bin folder.
std::string sampleInstall();
// What the runtime stand-in needs in an install directory, copied from the
// sample install: itself and the one DLL of ours that it imports, since the
// launch is compiled into it.
inline constexpr const char* SampleRuntimeFiles[] = {"VexaRunTime.exe", "VexaLog.dll"};

// GBK (code page 936) bytes for a UTF-8 text, the encoding of every log line.
// A marker that no launcher line holds when the text cannot be converted,
// so a bad conversion never passes for an expected line; empty for empty.
std::string toGbk(const std::string& utf8);

// HKEY_LOCAL_MACHINE redirected, for this process only, to a fresh key under
// HKEY_CURRENT_USER, so that tests need no administrator and leave the
// machine's registry alone. The redirection ends and the key goes when the
// object does.
class ScratchRegistry {
public:
    ScratchRegistry() = default;
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    // Creates the key and redirects HKEY_LOCAL_MACHINE to it.
    LONG create();
    // The default value of Software\VexaSetupPath, stored as REG_SZ with its NUL.
    LONG setInstallDirectory(const std::string& text);
    // The default value stored as REG_SZ of exactly these bytes, so that a
    // caller can leave the terminator out.
    LONG setRawInstallDirectory(const std::string& bytes);
    // The default value stored with any type, of exactly these bytes.
    LONG setInstallDirectoryValue(DWORD type, const std::string& bytes);
    // Removes Software\VexaSetupPath altogether.
    LONG removeInstallDirectory();
    // Leaves Software\VexaSetupPath in place without a default value.
    LONG removeInstallDirectoryValue();

private:
    LONG createInstallDirectoryKey(RegistryKey& key) const;

    std::string keyPath_;
    RegistryKey root_;
};

// A log line as the log library writes it, without its time and ids.
struct LogLine {
    std::string level;
    std::string callerValues;
    std::string message;

    bool operator==(const LogLine& other) const {
        return level == other.level && callerValues == other.callerValues && message == other.message;
    }
};
// Non-ASCII bytes are shown as hex escapes: the messages are GBK.
std::ostream& operator<<(std::ostream& stream, const LogLine& line);

// The lines the launcher must write, from the text in UTF-8.
LogLine messageLine(const std::string& utf8);
LogLine debugLine(const std::string& utf8);
LogLine errorLine(const std::string& utf8);

// Points the log library at a scratch file of its own through VEXA_LOG_FILE;
// the library reads the variable at every call.
class LogCapture {
public:
    LogCapture() = default;
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Sets the variable and deletes what an earlier test left in the file.
    bool start();
    bool fileExists() const;
    std::vector<LogLine> lines() const;
    // The lines of each writing thread, in the order that thread wrote them.
    std::map<unsigned long, std::vector<LogLine>> linesByThread() const;
    std::string contents() const;
    // The file the variable names since start.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The launcher's export as a host declares it.
using RunPluginFunction = bool(__cdecl*)(int pluginNumber, int selector, int parameter);

// runPlugin of VexaPluginLauncher.dll, loaded on the first call and kept for
// the life of the process, as hosts keep it. Null when it cannot be found.
RunPluginFunction launcherRunPlugin();

// The calls a test plugin module recorded, or empty when the module is not
// loaded in this process.
std::string pluginCalls(const std::string& moduleName);
// The record without the one "attach;" of the module's load: whether that
// happened in the current test depends on which test loaded the module first.
std::string launchCalls(const std::string& moduleName);
void clearPluginCalls(const std::string& moduleName);

// Every launcher test: a scratch registry whose install directory is a
// scratch directory, a fresh log file, cleared plugin records and the
// launcher's runPlugin.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes PluginsRegisterList.xml into the install directory.
    void writeRegister(const std::vector<RegisterEntry>& entries);
    bool runPlugin(int pluginNumber, int selector, int parameter) const;
    const std::string& installDirectory() const { return install_.directory(); }

    ScratchRegistry registry_;
    ScratchInstall install_{failTheTest};
    LogCapture log_;
    RunPluginFunction runPlugin_ = nullptr;
};

}  // namespace vexa::test

// What the launcher's tests share: a scratch registry standing in for
// HKEY_LOCAL_MACHINE, a scratch install directory with its register file, the
// log file read back line by line, and the launcher and test plugins reached
// the way a host reaches them, through LoadLibraryA and GetProcAddress.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vexa::test {

// The test plugin modules in the bin folder.
inline constexpr const char* goodPlugin = "TestPluginGood.dll";
inline constexpr const char* initFailsPlugin = "TestPluginInitFails.dll";
inline constexpr const char* runFailsPlugin = "TestPluginRunFails.dll";
inline constexpr const char* nullFactoryPlugin = "TestPluginNullFactory.dll";
inline constexpr const char* misnamedFactoryPlugin = "TestPluginMisnamedFactory.dll";

// The register file of an install directory.
inline constexpr const char* registerFileName = "PluginsRegisterList.xml";

// The folder of this program, without a trailing backslash; the launcher,
// the log library and the test plugins are built into it.
std::string binFolder();
// The absolute path of a module file in the bin folder.
std::string binPath(const std::string& fileName);

// GBK (code page 936) bytes for a UTF-8 text, the encoding of every log line.
// Empty when the text cannot be converted, so a bad conversion never passes
// for an expected line.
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

// A fresh directory under the temporary folder, removed with what it holds
// when the object goes (as far as loaded modules let it).
class ScratchDirectory {
public:
    ScratchDirectory() = default;
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool create(const std::string& namePrefix);
    const std::string& path() const { return path_; }
    // Writes `contents` byte for byte to `relativePath` inside the directory.
    bool writeFile(const std::string& relativePath, const std::string& contents) const;
    bool createSubdirectory(const std::string& relativePath) const;

private:
    std::string path_;
};

// One `Plugin` entry of a register file.
struct RegisterEntry {
    int number;
    std::string fullPath;
    std::vector<std::string> runModes;
};

// A PluginsRegisterList.xml document holding the entries in order.
std::string registerDocument(const std::vector<RegisterEntry>& entries);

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

// Points the log library at a scratch file of this process through
// VEXA_LOG_FILE; the library reads the variable at every call.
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
    const std::string& installDirectory() const { return install_.path(); }

    ScratchRegistry registry_;
    ScratchDirectory install_;
    LogCapture log_;
    RunPluginFunction runPlugin_ = nullptr;
};

}  // namespace vexa::test

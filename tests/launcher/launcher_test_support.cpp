#include "tests/launcher/launcher_test_support.h"

#include "launcher/contracts/log_file.h"
#include "owners/module_export.h"
#include "support/win32/machine_install_directory.h"
#include "support/win32/text_encoding.h"
#include "tests/helpers/log_file.h"

#include <cstdio>
#include <optional>

namespace vexa::test {
namespace {

using vexa::LogFileVariable;
using vexa::support::MachineInstallDirectoryKey;
// Shared by all test processes; each one works in a subkey named after its process id, so parallel
// runs do not collide.
constexpr const char* ScratchKeyParent = "Software\\VexaLauncherTests";
// Every line of the launcher carries these two values first.
constexpr const char* LauncherCallerValues = "2048/7";

std::string processId() {
    return std::to_string(GetCurrentProcessId());
}

// Looks the module up without loading it or raising its reference count, so the returned pointer
// is good only while something else keeps the module loaded. Null when the module is not loaded.
template <typename Function>
Function moduleExport(const std::string& moduleName, const char* exportName) {
    const HMODULE module = GetModuleHandleA(moduleName.c_str());
    return module == nullptr ? nullptr : moduleFunction<Function>(module, exportName);
}

// The thread id stays outside LogLine, so comparing lines ignores which thread wrote them.
struct ParsedLine {
    unsigned long threadId = 0;
    LogLine line;
};

// A line that does not parse is kept under thread 0 with the level "<unparsed>", so that it spoils
// a comparison with the expected lines instead of dropping out unnoticed.
std::vector<ParsedLine> parseLog(const std::string& contents) {
    std::vector<ParsedLine> parsed;
    for (const std::string& text : splitLogLines(contents)) {
        const LogFileLine line = parseLogLine(text);
        if (line.parsed) {
            parsed.push_back({line.threadId, {line.level, line.callerValues, line.message}});
        } else {
            parsed.push_back({0, {"<unparsed>", "", line.message}});
        }
    }
    return parsed;
}

}  // namespace

std::string toGbk(const std::string& utf8) {
    constexpr UINT GbkCodePage = 936;
    constexpr const char* Unconvertible = "<no GBK form>";
    if (utf8.empty()) {
        return {};
    }
    const std::optional<std::wstring> wide = support::utf16FromUtf8(utf8);
    if (!wide) {
        return Unconvertible;
    }
    const int wideLength = static_cast<int>(wide->size());
    BOOL usedDefault = FALSE;
    // The first call only measures, and reports through usedDefault whether a character had to be
    // replaced. "加载" is 6 bytes of UTF-8, 2 UTF-16 units and 4 bytes of GBK.
    const int gbkLength =
        WideCharToMultiByte(GbkCodePage, 0, wide->data(), wideLength, nullptr, 0, nullptr, &usedDefault);
    if (gbkLength <= 0 || usedDefault) {
        return Unconvertible;
    }
    std::string gbk(static_cast<std::size_t>(gbkLength), '\0');
    // The input length is explicit, so no terminator is written and the string holds exactly
    // gbkLength bytes.
    WideCharToMultiByte(GbkCodePage, 0, wide->data(), wideLength, &gbk[0], gbkLength, nullptr, nullptr);
    return gbk;
}

// --- ScratchRegistry ---

ScratchRegistry::~ScratchRegistry() {
    // Without an open root key, create never got as far as the redirection, and there is nothing
    // to undo.
    if (!root_) {
        return;
    }
    // The redirection ends before the key is deleted, so HKEY_LOCAL_MACHINE never points at a key
    // that is going away. The handle is closed next, because a deleted key lingers until its last
    // handle closes.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    root_.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
    // Fails while another test process still has its key there, as it should.
    RegDeleteKeyA(HKEY_CURRENT_USER, ScratchKeyParent);
}

LONG ScratchRegistry::create() {
    keyPath_ = std::string(ScratchKeyParent) + "\\" + processId();
    // A key left by an earlier process of the same id would leak its values in.
    RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
    const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, root_.receive(), nullptr);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    // If the redirection fails, root_ stays open, so the destructor still removes the key.
    return RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_.get());
}

LONG ScratchRegistry::setInstallDirectory(const std::string& text) {
    // RegSetValueA creates the subkey when it is absent and takes the text as a C string, so the
    // value ends at the first NUL.
    return RegSetValueA(root_.get(), MachineInstallDirectoryKey, REG_SZ, text.c_str(), static_cast<DWORD>(text.size()));
}

LONG ScratchRegistry::setRawInstallDirectory(const std::string& bytes) {
    return setInstallDirectoryValue(REG_SZ, bytes);
}

// Opens the key for writing its default value, creating it when absent.
LONG ScratchRegistry::createInstallDirectoryKey(RegistryKey& key) const {
    // Opened below root_ rather than through HKEY_LOCAL_MACHINE, so create must have succeeded
    // first. KEY_SET_VALUE covers both writing and deleting a value.
    return RegCreateKeyExA(root_.get(), MachineInstallDirectoryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                           nullptr, key.receive(), nullptr);
}

LONG ScratchRegistry::setInstallDirectoryValue(DWORD type, const std::string& bytes) {
    RegistryKey key;
    const LONG created = createInstallDirectoryKey(key);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    // The null name means the default value. The size is the byte count alone: "abc" is stored as
    // 3 bytes with no NUL added.
    return RegSetValueExA(key.get(), nullptr, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

LONG ScratchRegistry::removeInstallDirectory() {
    return RegDeleteTreeA(root_.get(), MachineInstallDirectoryKey);
}

LONG ScratchRegistry::removeInstallDirectoryValue() {
    RegistryKey key;
    const LONG created = createInstallDirectoryKey(key);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    const LONG deleted = RegDeleteValueA(key.get(), nullptr);
    // A value that was already absent counts as success, since the key then is in the state asked
    // for.
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

// --- Log lines ---

std::ostream& operator<<(std::ostream& stream, const LogLine& line) {
    stream << line.level << ' ' << line.callerValues << " \"";
    for (const char byte : line.message) {
        // Without this cast a signed char above 0x7F would be widened as a negative number and
        // print as FFFFFFBC instead of BC. "加" in GBK is shown as \xBC\xD3.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7f) {
            stream << byte;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", value);
            stream << escape;
        }
    }
    return stream << '"';
}

LogLine messageLine(const std::string& utf8) {
    return {"MESSAGE", LauncherCallerValues, toGbk(utf8)};
}

LogLine debugLine(const std::string& utf8) {
    return {"DEBUG", LauncherCallerValues, toGbk(utf8)};
}

LogLine errorLine(const std::string& utf8) {
    return {"ERROR", LauncherCallerValues, toGbk(utf8)};
}

LogCapture::~LogCapture() {
    if (path_.empty()) {
        return;
    }
    // The variable goes before the file, so that a later log call in this process does not create
    // the file again.
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    DeleteFileA(path_.c_str());
}

bool LogCapture::start() {
    const std::string folder = temporaryFolder();
    if (folder.empty()) {
        return false;
    }
    // A new name for each capture: the log library keeps its file open, and
    // under Wine a deleted file keeps its name and its lines for as long as
    // a handle holds it.
    static unsigned int captureCount = 0;
    if (!path_.empty()) {
        DeleteFileA(path_.c_str());
    }
    path_ = folder + "vexa_launcher_test_" + processId() + "_" + std::to_string(++captureCount) + ".log";
    if (!DeleteFileA(path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    return SetEnvironmentVariableA(LogFileVariable, path_.c_str()) != FALSE;
}

bool LogCapture::fileExists() const {
    return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LogCapture::contents() const {
    return readFileBytes(path_);
}

std::vector<LogLine> LogCapture::lines() const {
    std::vector<LogLine> lines;
    for (const ParsedLine& parsed : parseLog(contents())) {
        lines.push_back(parsed.line);
    }
    return lines;
}

// The file is read from top to bottom, so each thread's lines keep their order even when threads
// interleave. Unparsed lines gather under key 0.
std::map<unsigned long, std::vector<LogLine>> LogCapture::linesByThread() const {
    std::map<unsigned long, std::vector<LogLine>> byThread;
    for (const ParsedLine& parsed : parseLog(contents())) {
        byThread[parsed.threadId].push_back(parsed.line);
    }
    return byThread;
}

// --- The launcher and the plugins ---

std::string sampleInstall() {
    return absolutePath(programFolder() + "\\..\\sample-install");
}

RunPluginFunction launcherRunPlugin() {
    // Never freed: a host keeps the launcher for its lifetime, and the
    // plugins it started keep running meanwhile.
    static const HMODULE Launcher = LoadLibraryA("VexaPluginLauncher.dll");
    // The static keeps a failed load too: later calls return null without trying again.
    if (Launcher == nullptr) {
        return nullptr;
    }
    return moduleFunction<RunPluginFunction>(Launcher, "runPlugin");
}

std::string pluginCalls(const std::string& moduleName) {
    using CallsFunction = int (*)(char* buffer, int size);
    const auto calls = moduleExport<CallsFunction>(moduleName, "testPluginCalls");
    if (calls == nullptr) {
        return {};
    }
    // Called without a buffer, the export gives the record's length; one more byte leaves room for
    // the terminator. A record of 12 characters gets a buffer of 13, and the second call's 12
    // trims it back.
    std::string record(static_cast<std::size_t>(calls(nullptr, 0)) + 1, '\0');
    const int length = calls(&record[0], static_cast<int>(record.size()));
    // A length that does not fit the buffer, as when the record grew between the two calls, or a
    // negative one, which becomes huge in the cast, gives an empty record.
    record.resize(static_cast<std::size_t>(length) < record.size() ? static_cast<std::size_t>(length) : 0);
    return record;
}

std::string launchCalls(const std::string& moduleName) {
    const std::string attach = "attach;";
    const std::string record = pluginCalls(moduleName);
    // Only a leading "attach;" is cut: "attach;x;" becomes "x;", while a later "attach;" stays
    // visible to the test.
    return record.compare(0, attach.size(), attach) == 0 ? record.substr(attach.size()) : record;
}

void clearPluginCalls(const std::string& moduleName) {
    using ClearFunction = void (*)();
    // A plugin that is not loaded has no record to clear, so it is passed over.
    if (const auto clear = moduleExport<ClearFunction>(moduleName, "testPluginClearCalls")) {
        clear();
    }
}

// --- The fixture ---

void LauncherTest::SetUp() {
    // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so no test
    // runs on a half-made setup.
    ASSERT_EQ(registry_.create(), ERROR_SUCCESS);
    ASSERT_TRUE(install_.create("vexa_launcher_install"));
    ASSERT_EQ(registry_.setInstallDirectory(install_.directory()), ERROR_SUCCESS);
    ASSERT_TRUE(log_.start());
    // A plugin module can still be loaded from an earlier test in this process, with that test's
    // calls in its record.
    for (const char* plugin : {GoodPlugin, InitFailsPlugin, RunFailsPlugin, NullFactoryPlugin, MisnamedFactoryPlugin}) {
        clearPluginCalls(plugin);
    }
    runPlugin_ = launcherRunPlugin();
    ASSERT_NE(runPlugin_, nullptr) << "VexaPluginLauncher.dll or its runPlugin export not found";
}

void LauncherTest::writeRegister(const std::vector<RegisterEntry>& entries) {
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(install_.writeRegister(registerDocument(entries)));
}

bool LauncherTest::runPlugin(int pluginNumber, int selector, int parameter) const {
    return runPlugin_(pluginNumber, selector, parameter);
}

}  // namespace vexa::test

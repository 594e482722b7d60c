// The parent's side of a trial load: starts the child, bounds its time, and
// reads its report into findings.
#include "host/win32/trial_load.h"

#include "host/win32/launcher_library.h"
#include "host/win32/trial_load_protocol.h"
#include "launcher/contracts/plugin_instance.h"
#include "owners/unique_file.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace vexa::host {

namespace {

// A load that takes longer waits for something that never comes (a DllMain
// that waits on the loader lock, say); the child is then ended.
constexpr DWORD TrialBoundMs = 30000;

constexpr DWORD DllInitFailed = ERROR_DLL_INIT_FAILED;  // 1114
// The low word, 0x7E, is 126, the code of ERROR_MOD_NOT_FOUND.
constexpr DWORD DelayLoadModuleMissing = 0xC06D007E;

// The report's file, gone with the trial.
class ReportFile {
public:
    ReportFile() {
        char folder[MAX_PATH] = {};
        char path[MAX_PATH] = {};
        const DWORD length = GetTempPathA(MAX_PATH, folder);
        // GetTempFileNameA, given 0 as its number, also creates the file, which reserves the name
        // until the child writes to it. On failure path_ stays empty, and trialLoad checks for
        // that before it starts a child.
        if (length != 0 && length < MAX_PATH && GetTempFileNameA(folder, "vxt", 0, path) != 0) {
            path_ = path;
        }
    }
    ~ReportFile() {
        if (!path_.empty()) {
            DeleteFileA(path_.c_str());
        }
    }
    // A copy would delete the same file a second time, perhaps while the other owner still needs
    // it.
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Quoted for the child's argument parser: a backslash before the closing
// quote would escape it, so trailing ones are doubled.
std::string quoted(const std::string& argument) {
    std::string text = "\"" + argument;
    for (std::size_t at = argument.size(); at > 0 && argument[at - 1] == '\\'; --at) {
        text += '\\';
    }
    return text + "\"";
}

std::string systemMessage(DWORD error) {
    char* buffer = nullptr;
    // The system allocates the buffer, hence the LocalFree below, which accepts the null left by a
    // failure. Inserts are ignored because messages may hold placeholders such as %1 and no
    // arguments are given for them.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length == 0 ? std::string() : std::string(buffer, length);
    LocalFree(buffer);
    // System messages end in a full stop and a line break, which would split the finding they are
    // put into.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? std::string() : " (" + text + ")";
}

std::string hexadecimal(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string errorText(const std::string& code) {
    // The code arrives as text from the report; one that is missing or no number counts as 0 here.
    const DWORD error = std::strtoul(code.c_str(), nullptr, 10);
    return "error " + code + systemMessage(error);
}

// What a failed load's error code most likely means, with the next step.
std::string loadFailureCause(const std::string& code) {
    const unsigned long error = std::strtoul(code.c_str(), nullptr, 10);
    switch (error) {
        case ERROR_MOD_NOT_FOUND: return ": the module, or a DLL it needs, is not found";
        case ERROR_BAD_EXE_FORMAT: return ": the module, or a DLL it needs, is of another architecture";
        case DllInitFailed: return ": its DllMain, or that of a DLL it brings in, returned FALSE";
        case ERROR_PROC_NOT_FOUND: return ": a DLL it imports lacks a function it asks for";
        case ERROR_NOACCESS:
            return ": its DllMain, or that of a DLL it brings in, raised an access violation, which the loader "
                   "caught";
        // Any other code adds no cause, so the finding ends with the system's own message.
        default: return {};
    }
}

// The exit code means something just when the child started and ended by itself; after a timeout
// it stays 0.
struct ChildRun {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
};

ChildRun runChild(const std::string& reportPath, const std::string& modulePath, const std::string& runtimePath) {
    ChildRun run;
    // The parameter modulePath hides the function of that name, so the call needs its namespace.
    const std::string program = host::modulePath(nullptr);
    std::string commandLine =
        quoted(program) + " " + trial_load::ChildCommand + " " + quoted(reportPath) + " " + quoted(modulePath);
    // The child tells the two kinds of trial apart by the number of its arguments. An empty quoted
    // one would still count and send it to load a runtime without a name.
    if (!runtimePath.empty()) {
        commandLine += " " + quoted(runtimePath);
    }
    // What the plugin prints while it loads is not explain's output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The child can use this handle for its standard streams because the handle is marked
    // inheritable and CreateProcessA is told to pass such handles on.
    const UniqueHandle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    PROCESS_INFORMATION started{};
    // Null for environment and directory gives the child the host's own, so searches along PATH
    // and the current directory run as they would in the host.
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started)) {
        return run;
    }
    const StartedProcess child(started);
    run.started = true;
    if (WaitForSingleObject(child.process.get(), TrialBoundMs) != WAIT_OBJECT_0) {
        run.timedOut = true;
        TerminateProcess(child.process.get(), 1);
        // TerminateProcess returns before the process is gone. This wait gives it time to let go
        // of the report, which is read next and then deleted. With both waits at their limit, a
        // trial takes about 60 s.
        WaitForSingleObject(child.process.get(), TrialBoundMs);
        return run;
    }
    GetExitCodeProcess(child.process.get(), &run.exitCode);
    return run;
}

std::vector<std::vector<std::string>> readReport(const std::string& path) {
    const UniqueFile file = openFile(path.c_str(), "rb");
    if (!file) {
        return {};
    }
    std::string text;
    char chunk[4096];
    // A read error ends the loop as the file's end does, and the records received up to then are
    // still used.
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, file.get())) != 0;) {
        text.append(chunk, count);
    }
    return trial_load::reportRecords(text);
}

// Turns the child's records into findings, in their order.
class ReportReader {
public:
    explicit ReportReader(TrialFindings& trial) : trial_(trial) {}

    void read(const std::vector<std::string>& record) {
        // A record must hold at least its kind. Later fields may be absent, as the child leaves
        // out the path of a DLL it loaded by name, and field() then gives an empty string.
        const std::string& kind = record[0];
        const auto field = [&record](std::size_t index) {
            return index < record.size() ? record[index] : std::string();
        };
        if (kind == trial_load::Step) {
            // The child writes a step before taking it, so after a crash or a timeout this names
            // the action that was under way.
            lastStep_ = field(1);
        } else if (kind == trial_load::LoadFailed) {
            // The child looks for the failing import after this record, so a missing function
            // reported later explains this failure and needs no further remark.
            loadFailed_ = true;
            fail("LoadLibraryExA fails with " + errorText(field(1)) + loadFailureCause(field(1)));
        } else if (kind == trial_load::Loaded) {
            say("the module loads (" + field(1) + "); its DllMain and those of the DLLs it brings in said yes");
        } else if (kind == trial_load::FactoryFound) {
            say(std::string("GetProcAddress finds ") + PluginFactoryName);
        } else if (kind == trial_load::FactoryMissing) {
            fail(std::string("GetProcAddress does not find ") + PluginFactoryName + ": " + errorText(field(1)) +
                 ", so runPlugin logs that it cannot get the factory's address (an export forwarded to a DLL that "
                 "the system's own search does not find fails so)");
        } else if (kind == trial_load::ImportFailed) {
            const std::string where = field(4).empty() ? std::string(" by name") : " as " + field(4);
            const std::string importer = field(1) == "-" ? std::string("the runtime") : field(1);
            fail(importer + " imports " + field(2) + ", which, loaded" + where + ", fails with " + errorText(field(3)));
        } else if (kind == trial_load::FunctionMissing) {
            std::string text =
                field(1) + " imports " + field(3) + " from " + field(2) + ", which " + field(2) + " does not export";
            // No failed load has been recorded so far, either because the module did load or
            // because the runtime's imports, which are tried before it, are being reported.
            if (!loadFailed_) {
                text +=
                    ": Windows refuses the load with error 127; Wine loads it and ends the process when the "
                    "function is first called";
            }
            fail(text);
        } else if (kind == trial_load::DelayFound) {
            say("it delay-loads " + field(1) + ", which LoadLibraryA finds at its first call as " + field(2) +
                " (the process's own search, the current directory and PATH included)");
        } else if (kind == trial_load::DelayMissing) {
            fail("it delay-loads " + field(1) + ", which LoadLibraryA does not find from here (" + errorText(field(2)) +
                 "): its first call raises exception " + hexadecimal(DelayLoadModuleMissing) + " and ends the process");
        } else if (kind == trial_load::Crash) {
            // Keeps trialLoad from adding a second finding about a child that ended too early.
            crashed_ = true;
            fail("the child ended on an exception at step \"" + lastStep_ + "\": " + field(1));
        } else if (kind == trial_load::End) {
            // The child's last record; without it the child did not get through all its steps.
            ended_ = true;
        }
    }

    bool ended() const { return ended_; }
    bool crashed() const { return crashed_; }
    const std::string& lastStep() const { return lastStep_; }

    void say(std::string finding) { trial_.findings.push_back(std::move(finding)); }
    // Clears the verdict, and no later finding sets it back, so one failure among many successes
    // decides the trial.
    void fail(std::string finding) {
        trial_.passed = false;
        say(std::move(finding));
    }

private:
    // Findings go straight into the caller's object, which must outlive the reader; trialLoad
    // declares it first.
    TrialFindings& trial_;
    std::string lastStep_;
    bool loadFailed_ = false;
    bool crashed_ = false;
    bool ended_ = false;
};

}  // namespace

TrialFindings trialLoad(const std::string& modulePath, const std::string& runtimePath) {
    TrialFindings trial;
    // Set before the reader exists, as the reader can do no more than withdraw it.
    trial.passed = true;
    const ReportFile report;
    ReportReader reader(trial);
    if (report.path().empty()) {
        reader.fail("no temporary file for the child's report can be made");
        return trial;
    }
    const ChildRun run = runChild(report.path(), modulePath, runtimePath);
    if (!run.started) {
        reader.fail("the child process cannot be started: error " + std::to_string(GetLastError()));
        return trial;
    }
    // Read after a timeout as well: the records hold what succeeded before the child hung, and the
    // message below needs the last step from them.
    for (const std::vector<std::string>& record : readReport(report.path())) {
        reader.read(record);
    }
    // Asked first, because a child that was ended from here has usually written no end record and
    // would otherwise be described as having ended by itself.
    if (run.timedOut) {
        reader.fail("the child did not end within " + std::to_string(TrialBoundMs / 1000) + " s at step \"" +
                    reader.lastStep() + "\" and was ended: a DllMain that waits for something never comes");
    } else if (!reader.ended() && !reader.crashed()) {
        // Reached, for example, when a DllMain calls ExitProcess(3): there is neither an exception
        // nor an end record, and the status reads 0x00000003.
        reader.fail("the child ended at step \"" + reader.lastStep() + "\" with status " + hexadecimal(run.exitCode) +
                    ", which the launch's process would end with too");
    }
    return trial;
}

std::string describeTrialLoad(const TrialFindings& trial) {
    std::string out = "The trial load, in a child process with the launch's flags and this current directory:\n";
    for (const std::string& finding : trial.findings) {
        out += "  - " + finding + "\n";
    }
    // The closing sentence follows the verdict alone, not the number or kind of findings.
    out += trial.passed ? "The module loads and its factory is there; the trial calls nothing of the plugin, so what "
                          "its factory, init and run do is not checked.\n"
                        : "So the launch fails: runPlugin returns false, or the process ends.\n";
    return out;
}

}  // namespace vexa::host

// A run of a console program as its users make one: no console input, its
// output in files, judged by its exit status and what it printed. Shared by
// the suites that run VexaHost.exe itself.
#pragma once

#include "owners/unique_handle.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/win32/test_process.h"
#include "tests/launcher/test_runtime_control.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vexa::test {

struct ProgramRun {
    bool finished = false;
    int exitCode = 0;
    DWORD processId = 0;
    // Without the CR of CR LF line ends.
    std::string out;
    std::string err;
};

inline std::string withoutCarriageReturns(std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find('\r', at)) != std::string::npos) {
        text.erase(at, 1);
    }
    return text;
}

inline UniqueHandle inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return UniqueHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Runs `program` with `arguments`, its output in out.txt and err.txt of
// `scratch`. A run that outlasts `boundMs` is ended and fails the test, and so
// does a process it started that outlives it: a runtime that the host started
// must have ended before the next test starts its own.
inline ProgramRun runProgramWithOutput(const std::string& program, const std::string& arguments,
                                       const std::string& scratch, DWORD boundMs) {
    ProgramRun run;
    const std::string outPath = scratch + "\\out.txt";
    const std::string errPath = scratch + "\\err.txt";
    {
        const UniqueHandle input = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
        const UniqueHandle out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
        const UniqueHandle err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_TRUE(out && err) << "cannot create the output files";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        const std::uint64_t startedAt = processTimeNow();
        const StartedProcess started = startTestProcess(program, "\"" + program + "\" " + arguments, TRUE, startup);
        if (!started.process) {
            ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
            return run;
        }
        run.processId = started.processId;
        if (WaitForSingleObject(started.process.get(), boundMs) != WAIT_OBJECT_0) {
            TerminateProcess(started.process.get(), 99);
            WaitForSingleObject(started.process.get(), boundMs);
            ADD_FAILURE() << program << " " << arguments << " did not end within the bound";
            return run;
        }
        DWORD exitCode = 0;
        GetExitCodeProcess(started.process.get(), &exitCode);
        run.exitCode = static_cast<int>(exitCode);
        run.finished = true;
        EXPECT_EQ(endProcessesStartedBy(run.processId, startedAt), 0)
            << "processes that " << program << " " << arguments << " started outlasted it; they were ended";
    }
    run.out = withoutCarriageReturns(readFileBytes(outPath));
    run.err = withoutCarriageReturns(readFileBytes(errPath));
    return run;
}

}  // namespace vexa::test

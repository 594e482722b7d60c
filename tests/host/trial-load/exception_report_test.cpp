// The one line that tells an exception nobody handled: its code, its name,
// what its parameters name, and where it was raised.
#include "host/win32/exception_report.h"

#include <windows.h>

#include <delayimp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

void raisedHere() {}

struct ExceptionCase {
    const char* name;
    EXCEPTION_RECORD record;
    std::string line;  // the whole line, or its start where an offset follows
};

std::string described(const EXCEPTION_RECORD& record, std::size_t size = 512) {
    std::vector<char> line(size, 'x');
    describeException(record, line.data(), line.size());
    return std::string(line.data());
}

EXCEPTION_RECORD recordOf(DWORD code, void* address, std::vector<ULONG_PTR> parameters = {}) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionAddress = address;
    record.NumberParameters = static_cast<DWORD>(parameters.size());
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        record.ExceptionInformation[index] = parameters[index];
    }
    return record;
}

std::string programFile() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* file = std::strrchr(path, '\\');
    return file != nullptr ? file + 1 : path;
}

TEST(ExceptionReport, NamesTheCodeWhatItMissedAndWhereItWasRaised) {
    void* const inProgram = reinterpret_cast<void*>(&raisedHere);
    const char dll[] = "Helper.dll";
    const char function[] = "helperFunction";
    DelayLoadInfo byName{};
    byName.szDll = dll;
    byName.dlp.fImportByName = TRUE;
    byName.dlp.szProcName = function;
    DelayLoadInfo byOrdinal{};
    byOrdinal.szDll = dll;
    byOrdinal.dlp.fImportByName = FALSE;
    byOrdinal.dlp.dwOrdinal = 7;
    const std::vector<ExceptionCase> cases = {
        {"an access violation in this program", recordOf(EXCEPTION_ACCESS_VIOLATION, inProgram),
         "exception 0xC0000005 (access violation) at " + programFile() + "+0x"},
        {"a code without a name, nowhere", recordOf(0x12345678, nullptr), "exception 0x12345678 at 0x"},
        {"Wine's stub",
         recordOf(0x80000100, inProgram, {reinterpret_cast<ULONG_PTR>(dll), reinterpret_cast<ULONG_PTR>(function)}),
         "exception 0x80000100 (Wine's stub of an imported function that its DLL lacks: Helper.dll.helperFunction) at "},
        {"Wine's stub without its names", recordOf(0x80000100, inProgram),
         "exception 0x80000100 (Wine's stub of an imported function that its DLL lacks) at "},
        {"a delay-loaded DLL missing", recordOf(0xC06D007E, inProgram, {reinterpret_cast<ULONG_PTR>(&byName)}),
         "exception 0xC06D007E (a delay-loaded DLL was not found at its first call: Helper.dll, function "
         "helperFunction) at "},
        {"a delay-loaded ordinal missing", recordOf(0xC06D007F, inProgram, {reinterpret_cast<ULONG_PTR>(&byOrdinal)}),
         "exception 0xC06D007F (a delay-loaded function was not found at its first call: Helper.dll, ordinal 7) at "},
    };
    for (const ExceptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = described(c.record);
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
    }
    EXPECT_NE(described(recordOf(0x12345678, nullptr)).find(", in no module"), std::string::npos);
}

TEST(ExceptionReport, ALineLongerThanItsBufferIsCutAndTerminated) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{40}}) {
        SCOPED_TRACE(size);
        const std::string line = described(recordOf(EXCEPTION_ACCESS_VIOLATION, nullptr), size);
        EXPECT_EQ(line.size(), size - 1);
        EXPECT_EQ(line, std::string("exception 0xC0000005 (access violation) at 0x").substr(0, size - 1));
    }
}

}  // namespace
}  // namespace vexa::host

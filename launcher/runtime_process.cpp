#include "launcher/runtime_process.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vexa {
namespace {

using CommandText = std::array<char, RuntimeCommandLineSize>;

// Formats into a zero-filled buffer; false when the text does not fit,
// which an install directory read from the registry (at most 259
// characters) never causes.
template <typename... Arguments>
bool formatInto(CommandText& text, const char* format, Arguments... arguments) {
    text.fill('\0');
    const int length = std::snprintf(text.data(), text.size(), format, arguments...);
    return length >= 0 && length < static_cast<int>(text.size());
}

STARTUPINFOA hiddenWindowStartup() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    return startup;
}

#if !defined(_WIN64)
static_assert(sizeof(STARTUPINFOA) == 68, "the runtime is started with the 32-bit startup record");
#endif

}  // namespace

RuntimeStart startRuntime(const char* installDirectory, int pluginNumber) {
    RuntimeStart start;
    CommandText program;
    // The program path, a blank and the number, which is the text after the
    // last blank. No quotes: the program is named explicitly, so blanks in
    // the directory cannot make the platform start another file.
    CommandText commandLine;
    if (!formatInto(program, "%s\\%s", installDirectory, RuntimeExecutableName) ||
        !formatInto(commandLine, "%s %d", program.data(), pluginNumber)) {
        start.errorCode = ERROR_FILENAME_EXCED_RANGE;
        return start;
    }
    STARTUPINFOA startup = hiddenWindowStartup();
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.data(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        start.errorCode = GetLastError();
        return start;
    }
    StartedProcess owned(started);
    start.process = std::move(owned.process);
    start.processId = owned.processId;
    return start;
}

}  // namespace vexa

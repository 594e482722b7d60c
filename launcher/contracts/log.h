// The interface of the maker's log library, a DLL that the launcher imports
// and does not contain.
#pragma once

#if defined(VEXA_LOG_LIBRARY_BUILD)
#define VEXA_LOG_API __declspec(dllexport)
#else
#define VEXA_LOG_API __declspec(dllimport)
#endif

// Only static members: no Log object is ever made. Each operation takes a
// source and a set of flags (whose meaning is the log library's), then a
// printf-style format with its arguments. The format and text arguments are
// narrow strings that are written byte for byte, without code page
// conversion. The operations report nothing back; a failure inside the log
// library must never reach the caller.
class Log {
public:
    Log() = delete;

    VEXA_LOG_API static void writeMessage(long long source, unsigned int flags, const char* format, ...);
    VEXA_LOG_API static void writeDebug(long long source, unsigned int flags, const char* format, ...);
    VEXA_LOG_API static void writeError(long long source, unsigned int flags, const char* format, ...);
};

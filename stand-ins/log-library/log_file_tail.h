// Whether a log file ends in the middle of a line, for both log stand-ins,
// the MinGW one and the clang-cl one of MSVC's names: a line that its writer
// did not finish (it was killed, or the disk was full) would take the next
// line in as its own end, so that line then starts on a line of its own.
// The clang-cl build has no C or C++ library, so this needs none. Windows
// only.
#pragma once

#include <windows.h>

namespace vexa::log_file_tail {

// The end of every line; launcher/contracts/log_file.h says the same with
// the C++ library.
inline constexpr char LineEnd[] = "\r\n";
inline constexpr int LineEndLength = static_cast<int>(sizeof LineEnd) - 1;

// `file` needs read access. A file whose end cannot be read is taken to end
// a line, so that a read that fails adds no empty line.
inline bool endsInsideALine(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) {
        return false;
    }
    char tail[LineEndLength] = {};
    if (size.QuadPart < static_cast<LONGLONG>(sizeof tail)) {
        return true;
    }
    const ULONGLONG tailOffset = static_cast<ULONGLONG>(size.QuadPart) - sizeof tail;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(tailOffset);
    at.OffsetHigh = static_cast<DWORD>(tailOffset >> 32);
    DWORD read = 0;
    if (!ReadFile(file, tail, sizeof tail, &read, &at) || read != sizeof tail) {
        return false;
    }
    return tail[0] != LineEnd[0] || tail[1] != LineEnd[1];
}

}  // namespace vexa::log_file_tail

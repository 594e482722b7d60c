// For the Windows builds: the C library's view of a path says "file" for a
// pipe or device as well, so the kind comes from the handle that was opened
// (opening one of them does not wait).
#include "host/explain/disk_file.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>

namespace vexa::host {

DiskFile openDiskFile(const std::string& path) {
    DiskFile opened;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened.refusal = "is a folder, not a file";
        return opened;
    }
    errno = 0;
    opened.file = openFile(path.c_str(), "rb");
    if (!opened.file) {
        opened.openError = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return opened;
    }
    // The C library owns the handle, which it hands out as an integer; it
    // is only looked at here.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(opened.file.get())));
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        opened.file.reset();
        opened.refusal = "is a device or pipe, not a file";
        return opened;
    }
    opened.size = static_cast<std::uint64_t>(size.QuadPart);
    return opened;
}

}  // namespace vexa::host

// Opening a file that the host reads for explain, refusing what may never
// end: a device (COM1, CON, NUL, /dev/zero), a pipe or a FIFO can make a
// read wait forever or go on without end, and none is a file that the
// launch could load or parse as one.
#pragma once

#include "owners/unique_file.h"

#include <cstdint>
#include <string>

namespace vexa::host {

struct DiskFile {
    // Open for binary reading, or empty.
    UniqueFile file;
    // Of a file on a disk, as it was when opened.
    std::uint64_t size = 0;
    // Empty but `refusal` set: a path that is there but no file on a disk.
    std::string refusal;
    // Empty but `openError` set: the C library's reason the open failed.
    std::string openError;
};

// The file at `path`, when it is a file on a disk. Every build checks the
// kind of what it opened before reading a byte; where opening a FIFO would
// itself wait for a writer, the kind is checked before the open as well.
DiskFile openDiskFile(const std::string& path);

}  // namespace vexa::host

// A move-only owner of a C library file, so that every FILE* is closed on
// every way out of the scope that opened it.
#pragma once

#include <cstdio>
#include <memory>

namespace vexa {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Empty when fopen failed; closing a file written through it is the
// caller's to check with closeFile when the write must be known complete.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

inline UniqueFile openFile(const char* path, const char* mode) {
    return UniqueFile(std::fopen(path, mode));
}

// Closes now and says whether everything written reached the file.
inline bool closeFile(UniqueFile& file) {
    return file && std::fclose(file.release()) == 0;
}

}  // namespace vexa

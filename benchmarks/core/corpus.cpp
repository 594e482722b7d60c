// Portable standard C++: this file includes no Windows header.
#include "benchmarks/core/corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vexa::bench {

namespace {

constexpr const char* DocumentExtension = ".xml";

}  // namespace

std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& directory) {
    std::error_code error;
    // The error_code overload does not throw, so the exception below can name the folder.
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        throw std::runtime_error("cannot read the corpus " + directory.string() + ": " + error.message());
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : entries) {
        // The comparison is case-sensitive: "a.xml" is taken, "a.XML" is not.
        if (entry.is_regular_file() && entry.path().extension() == DocumentExtension) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting makes the order repeatable between runs
    // and machines.
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& left, const std::filesystem::path& right) {
        return left.filename() < right.filename();
    });
    return files;
}

std::string readWholeFile(const std::filesystem::path& file) {
    // Binary mode prevents line-end translation on Windows, so the string's size matches the bytes
    // in the file.
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open()) {
        throw std::runtime_error("cannot open " + file.string());
    }
    // An empty file gives an empty string, not an error.
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

}  // namespace vexa::bench

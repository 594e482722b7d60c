/*
 * Lists a folder's XML files in a repeatable order and loads a file into memory as raw bytes.
 */
#include "corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vexa::bench {

std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    // Subfolders are not entered, and the extension must match in case: a.XML is left out.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") {
            files.push_back(entry.path());
        }
    }
    // The directory iterator promises no order, so the sort is what makes it the same on every
    // run.
    std::sort(files.begin(), files.end(),
              [](const auto& left, const auto& right) { return left.filename() < right.filename(); });
    return files;
}

std::string readWholeFile(const std::filesystem::path& file) {
    // Binary mode keeps line ends as they are stored.
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open()) {
        throw std::runtime_error("cannot open " + file.string());
    }
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

}  // namespace vexa::bench

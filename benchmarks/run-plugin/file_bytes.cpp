// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/file_bytes.h"

#include <fstream>

namespace vexa::benchmark {

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

}  // namespace vexa::benchmark

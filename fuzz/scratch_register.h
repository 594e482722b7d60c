// A scratch install directory for the register fuzz target: made once per
// process and removed when the process ends normally, with one register file
// that every run overwrites. The register's path is the string the lookup
// builds (directory, backslash, file name); natively the backslash is part of
// a file name, so the file lies beside the directory rather than in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "fuzz/fuzz_check.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"

namespace vexa::fuzz {

class ScratchRegister {
public:
    ScratchRegister() {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        FUZZ_CHECK(!ec);
        // Parallel fuzzing processes must not share a register.
        std::random_device entropy;
        for (int attempt = 0; attempt < maxAttempts && directory_.empty(); ++attempt) {
            const std::filesystem::path candidate = temp / ("vexa_register_fuzz_" + std::to_string(entropy()));
            if (std::filesystem::create_directory(candidate, ec)) {
                directory_ = candidate.string();
            }
        }
        FUZZ_CHECK(!directory_.empty());
        registerPath_ = register_format::installPath(directory_, PluginRegister::registerFileName);
    }

    ~ScratchRegister() {
        std::error_code ec;
        std::filesystem::remove(registerPath_, ec);
        std::filesystem::remove_all(directory_, ec);
    }

    ScratchRegister(const ScratchRegister&) = delete;
    ScratchRegister& operator=(const ScratchRegister&) = delete;

    const std::string& directory() const { return directory_; }

    void write(const std::uint8_t* bytes, std::size_t size) const {
        std::FILE* file = std::fopen(registerPath_.c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        const std::size_t written = std::fwrite(bytes, 1, size, file);
        FUZZ_CHECK(std::fclose(file) == 0);
        FUZZ_CHECK(written == size);
    }

private:
    static constexpr int maxAttempts = 100;

    std::string directory_;
    std::string registerPath_;
};

}  // namespace vexa::fuzz

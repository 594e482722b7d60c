// Portable standard C++: this file includes no Windows header.
//
// A scratch install directory for one test, holding a register file that
// the test writes. The register's path is exactly the string the lookup
// builds (directory, backslash, file name); natively the backslash is part
// of a file name, so that file lies beside the directory rather than in it,
// and both go when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/plugin_register.h"

namespace vexa::test {

class ScratchInstallDirectory {
public:
    // Named after the running test; fails the test when none can be made.
    ScratchInstallDirectory() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string base = "vexa_register_" + sanitized(info != nullptr ? info->name() : "test") + "_";
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        EXPECT_FALSE(ec) << ec.message();
        // No portable process id: the clock and a retry keep parallel runs apart.
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; attempt < 100 && directory_.empty(); ++attempt, ++stamp) {
            const std::filesystem::path candidate = temp / (base + std::to_string(stamp));
            if (std::filesystem::create_directory(candidate, ec)) {
                directory_ = candidate.string();
            }
        }
        EXPECT_FALSE(directory_.empty()) << "no scratch directory under " << temp.string();
        registerPath_ = directory_ + "\\" + PluginRegister::registerFileName;
    }

    ~ScratchInstallDirectory() {
        if (directory_.empty()) {
            return;
        }
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(registerPath_), ec);
        std::filesystem::remove_all(std::filesystem::path(directory_), ec);
    }

    ScratchInstallDirectory(const ScratchInstallDirectory&) = delete;
    ScratchInstallDirectory& operator=(const ScratchInstallDirectory&) = delete;

    const std::string& directory() const { return directory_; }
    const std::string& registerPath() const { return registerPath_; }

    void writeRegister(const std::string& bytes) const {
        std::FILE* file = std::fopen(registerPath_.c_str(), "wb");
        ASSERT_NE(file, nullptr) << registerPath_;
        const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
        ASSERT_EQ(std::fclose(file), 0);
        ASSERT_EQ(written, bytes.size());
    }

    void removeRegister() const {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(registerPath_), ec);
    }

private:
    static std::string sanitized(const std::string& text) {
        std::string out;
        for (const char c : text) {
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            out += keep ? c : '_';
        }
        return out;
    }

    std::string directory_;
    std::string registerPath_;
};

}  // namespace vexa::test

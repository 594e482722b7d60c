#include "benchmarks/run-plugin/scratch_install.h"

#include "benchmarks/run-plugin/file_bytes.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "tests/support/temporary_folder.h"

#include <windows.h>

namespace vexa::benchmark {

namespace {

constexpr const char* folderPrefix = "VexaRunPluginBenchmark-";

}  // namespace

ScratchInstall::~ScratchInstall() {
    if (!registerPath_.empty()) {
        DeleteFileA(registerPath_.c_str());
    }
    if (!directory_.empty()) {
        RemoveDirectoryA(directory_.c_str());
    }
}

bool ScratchInstall::create(const std::string& registerText, std::string& error) {
    const std::string folder = test::temporaryFolder();
    if (folder.empty()) {
        error = "no temporary folder";
        return false;
    }
    // Named by the process id; a folder left by an earlier process of the
    // same id is simply reused.
    const std::string directory = folder + folderPrefix + std::to_string(GetCurrentProcessId());
    const DWORD failure = CreateDirectoryA(directory.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
    if (failure != ERROR_SUCCESS && failure != ERROR_ALREADY_EXISTS) {
        error = "cannot create " + directory + " (error " + std::to_string(failure) + ")";
        return false;
    }
    directory_ = directory;
    // Known before the write, so that a half-written register goes as well.
    registerPath_ = register_format::installPath(directory_, PluginRegister::registerFileName);
    if (!writeFileBytes(registerPath_, registerText)) {
        error = "cannot write " + registerPath_;
        return false;
    }
    return true;
}

}  // namespace vexa::benchmark

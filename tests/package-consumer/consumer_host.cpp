// The consumer's host: calls runPlugin through the launcher's import library
//   consumer_host INSTALL_DIRECTORY PLUGIN_NUMBER PARAMETER
// with HKEY_LOCAL_MACHINE of this process redirected to a scratch key that
// names INSTALL_DIRECTORY, so the machine's registry is left alone. Exit 0
// when runPlugin returned true and the plugin ran with the parameter, and
// its own DLL answered the parameter's square.
#include <vexa/plugin_launcher.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* InstallDirectoryKey = "Software\\VexaSetupPath";
constexpr const char* RanVariable = "VEXA_CONSUMER_PLUGIN_RAN";
constexpr const char* HelperVariable = "VEXA_CONSUMER_HELPER_ANSWER";
// The program's own name and the three arguments.
constexpr int ExpectedArguments = 4;

// Owns at most one open key and closes it exactly once: a move empties its source, and a move
// assignment first closes the key it replaces.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            if (key_ != nullptr) {
                RegCloseKey(key_);
            }
            key_ = other.key_;
            other.key_ = nullptr;
        }
        return *this;
    }

    HKEY get() const { return key_; }
    // For calls that write a new key through a pointer. Use it only while the object is empty,
    // since an open key would be overwritten without being closed.
    HKEY* receive() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// A fresh key under HKEY_CURRENT_USER stands in for HKEY_LOCAL_MACHINE while
// the object lives.
class ScratchMachineKey {
public:
    // The process id keeps hosts that run at the same time out of each other's keys.
    ScratchMachineKey() : path_("Software\\VexaPackageConsumer-" + std::to_string(GetCurrentProcessId())) {}
    ~ScratchMachineKey() {
        // The redirection ends before the tree is deleted, so HKEY_LOCAL_MACHINE never stands for
        // a deleted key. The deletion is unconditional because nameInstallDirectory() may have
        // created the key and then failed at a later step.
        if (overridden_) {
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    ScratchMachineKey(const ScratchMachineKey&) = delete;
    ScratchMachineKey& operator=(const ScratchMachineKey&) = delete;

    // Fills the scratch key first and redirects last, so a failure before that leaves
    // HKEY_LOCAL_MACHINE as it was. Afterwards Software\VexaSetupPath under HKEY_LOCAL_MACHINE
    // resolves to the subkey written here.
    bool nameInstallDirectory(const std::string& directory) {
        RegistryKey root;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root.receive(),
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        RegistryKey value;
        // The directory becomes the subkey's default value, which the null name selects. The size
        // of a REG_SZ value includes its terminating zero, hence the added 1.
        if (RegCreateKeyExA(root.get(), InstallDirectoryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, value.receive(),
                            nullptr) != ERROR_SUCCESS ||
            RegSetValueExA(value.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                           static_cast<DWORD>(directory.size() + 1)) != ERROR_SUCCESS) {
            return false;
        }
        overridden_ = RegOverridePredefKey(HKEY_LOCAL_MACHINE, root.get()) == ERROR_SUCCESS;
        return overridden_;
    }

private:
    std::string path_;
    bool overridden_ = false;
};

std::string environmentValue(const char* name) {
    char value[64] = {};
    // On success the length excludes the terminating zero; for a buffer that is too small it is
    // the size needed. So 63 characters is the longest value returned, and a longer one reads as
    // empty, like an unset one.
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length == 0 || length >= sizeof value ? std::string() : std::string(value, length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != ExpectedArguments) {
        std::fprintf(stderr, "usage: consumer_host INSTALL_DIRECTORY PLUGIN_NUMBER PARAMETER\n");
        return 2;
    }
    ScratchMachineKey machine;
    if (!machine.nameInstallDirectory(argv[1])) {
        std::fprintf(stderr, "consumer_host: cannot set up the scratch registry\n");
        return 3;
    }
    const int pluginNumber = std::atoi(argv[2]);
    const int parameter = std::atoi(argv[3]);

    const bool started = runPlugin(pluginNumber, vexa::InProcessOnly, parameter);
    const std::string ran = environmentValue(RanVariable);
    std::printf("runPlugin(%d, vexa::InProcessOnly, %d) returned %s\n", pluginNumber, parameter,
                started ? "true" : "false");
    std::printf("the plugin %s\n", ran.empty() ? "did not run" : ("ran with parameter " + ran).c_str());
    const std::string answer = environmentValue(HelperVariable);
    std::printf("its own DLL answered %s\n", answer.empty() ? "nothing" : answer.c_str());
    const bool helperAnswered = answer == std::to_string(parameter * parameter);

    // The exported class, through the import library as well.
    DebugPrint debugPrint{};
    debugPrint.setPrintFlag(true);
    const bool flagKept = debugPrint.getPrintFlag();
    std::printf("DebugPrint keeps its flag: %s\n", flagKept ? "yes" : "no");

    return started && ran == std::to_string(parameter) && helperAnswered && flagKept ? 0 : 1;
}

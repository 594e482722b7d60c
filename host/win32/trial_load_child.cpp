// The child of a trial load: the module is loaded as runPlugin loads it, and
// every step is written to the report before it is taken.
#include "host/win32/exception_report.h"
#include "host/win32/path_kind.h"
#include "host/win32/trial_load.h"
#include "host/win32/trial_load_protocol.h"
#include "launcher/contracts/plugin_instance.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vexa::host {

namespace {

// The DLLs of a module's own folder are followed into their own imports to
// this depth; a chain longer than this is no plugin's.
constexpr int ImportDepthLimit = 16;

class Report {
public:
    explicit Report(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}

    explicit operator bool() const { return static_cast<bool>(file_); }
    HANDLE handle() const { return file_.get(); }

    // Written at once, so that what a crash leaves unsaid is only what came after.
    void record(const std::vector<std::string>& fields) const {
        const std::string line = trial_load::recordLine(fields);
        DWORD written = 0;
        WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

private:
    UniqueHandle file_;
};

std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The folders a program's imports are looked for in after its own and the
// system folders: the Windows folder, the current directory, then PATH.
std::vector<std::string> laterProgramFolders() {
    std::vector<std::string> folders;
    char folder[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length != 0 && length < MAX_PATH) {
        folders.emplace_back(folder, length);
    }
    length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length != 0 && length < MAX_PATH) {
        folders.emplace_back(folder, length);
    }
    const DWORD pathLength = GetEnvironmentVariableA("PATH", nullptr, 0);
    std::string path(pathLength, '\0');
    if (pathLength != 0 && GetEnvironmentVariableA("PATH", &path[0], pathLength) == pathLength - 1) {
        path.resize(pathLength - 1);
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find(';', start), path.size());
            if (end > start) {
                folders.push_back(path.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    return folders;
}

// Loads `name` as the system loads an import of a program in
// `programFolder`; `path` is the file's where one outside the system folder
// was taken. Never by name alone: this child's own folder would come first.
HMODULE loadProgramImport(const std::string& programFolder, const std::string& name, std::string& path) {
    const std::string beside = programFolder + "\\" + name;
    if (isFile(beside)) {
        path = beside;
        return LoadLibraryExA(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (const HMODULE system = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return system;
    }
    const DWORD notInSystem = GetLastError();
    for (const std::string& folder : laterProgramFolders()) {
        const std::string candidate = folder + "\\" + name;
        if (isFile(candidate)) {
            path = candidate;
            return LoadLibraryExA(candidate.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    SetLastError(notInSystem);
    return nullptr;
}

std::string loadedPath(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

// A loaded or mapped image of this process's machine, read within its size.
class MappedImage {
public:
    explicit MappedImage(HMODULE module) : base_(reinterpret_cast<const unsigned char*>(module)) {
        if (base_ == nullptr) {
            return;
        }
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
            return;
        }
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base_ + dos->e_lfanew);
        if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
            return;
        }
        nt_ = nt;
        size_ = nt->OptionalHeader.SizeOfImage;
    }

    // The directory's start, or 0 when the image has none.
    DWORD directory(int index) const {
        if (nt_ == nullptr || static_cast<DWORD>(index) >= nt_->OptionalHeader.NumberOfRvaAndSizes) {
            return 0;
        }
        const IMAGE_DATA_DIRECTORY& entry = nt_->OptionalHeader.DataDirectory[index];
        return entry.Size == 0 ? 0 : entry.VirtualAddress;
    }

    // The record of type T at `rva`, or null when it does not lie within the image.
    template <typename T>
    const T* at(std::size_t rva) const {
        if (rva == 0 || rva > size_ || size_ - rva < sizeof(T)) {
            return nullptr;
        }
        return reinterpret_cast<const T*>(base_ + rva);
    }

    // The NUL-terminated text at `rva`; empty when it runs past the image.
    std::string text(std::size_t rva) const {
        if (rva == 0 || rva >= size_) {
            return {};
        }
        const void* end = std::memchr(base_ + rva, 0, size_ - rva);
        return end == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(base_ + rva));
    }

private:
    const unsigned char* base_ = nullptr;
    const IMAGE_NT_HEADERS* nt_ = nullptr;
    std::size_t size_ = 0;
};

struct ImportedFunction {
    std::string name;  // empty for an import by ordinal
    WORD ordinal = 0;
};

struct ImportedDll {
    std::string name;
    std::vector<ImportedFunction> functions;
};

// The names of a thunk list that ends with a zero entry.
std::vector<ImportedFunction> thunkFunctions(const MappedImage& image, DWORD thunkRva) {
    std::vector<ImportedFunction> functions;
    for (DWORD at = thunkRva;; at += sizeof(IMAGE_THUNK_DATA)) {
        const auto* thunk = image.at<IMAGE_THUNK_DATA>(at);
        if (thunk == nullptr || thunk->u1.AddressOfData == 0) {
            break;
        }
        if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
            functions.push_back({{}, static_cast<WORD>(IMAGE_ORDINAL(thunk->u1.Ordinal))});
        } else {
            const std::size_t byName = static_cast<std::size_t>(thunk->u1.AddressOfData);
            functions.push_back({image.text(byName + offsetof(IMAGE_IMPORT_BY_NAME, Name)), 0});
        }
    }
    return functions;
}

std::vector<ImportedDll> staticImports(const MappedImage& image) {
    std::vector<ImportedDll> dlls;
    const DWORD start = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (DWORD at = start; start != 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = image.at<IMAGE_IMPORT_DESCRIPTOR>(at);
        if (descriptor == nullptr || descriptor->Name == 0) {
            break;
        }
        const DWORD names =
            descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        dlls.push_back({image.text(descriptor->Name), thunkFunctions(image, names)});
    }
    return dlls;
}

// Delay-import descriptors that name their tables by RVA, as every linker
// that writes them today does.
std::vector<ImportedDll> delayImports(const MappedImage& image) {
    std::vector<ImportedDll> dlls;
    const DWORD start = image.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    for (DWORD at = start; start != 0; at += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
        const auto* descriptor = image.at<IMAGE_DELAYLOAD_DESCRIPTOR>(at);
        if (descriptor == nullptr || descriptor->DllNameRVA == 0 || descriptor->Attributes.RvaBased == 0) {
            break;
        }
        dlls.push_back({image.text(descriptor->DllNameRVA), thunkFunctions(image, descriptor->ImportNameTableRVA)});
    }
    return dlls;
}

std::string functionName(const ImportedFunction& function) {
    return function.name.empty() ? "#" + std::to_string(function.ordinal) : function.name;
}

FARPROC findFunction(HMODULE module, const ImportedFunction& function) {
    return function.name.empty() ? GetProcAddress(module, MAKEINTRESOURCEA(function.ordinal))
                                 : GetProcAddress(module, function.name.c_str());
}

class TrialChild {
public:
    TrialChild(const Report& report, std::string modulePath)
        : report_(report), modulePath_(std::move(modulePath)), moduleFolder_(folderOf(modulePath_)) {}

    // The runtime's imports, loaded as the system loads a program's: from
    // its folder first, then along the system's search.
    void loadRuntimeImports(const std::string& runtimePath) {
        report_.record({trial_load::Step, "runtime " + runtimePath});
        const LoadedModule mapped(LoadLibraryExA(runtimePath.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
        if (!mapped) {
            report_.record({trial_load::ImportFailed, "-", runtimePath, std::to_string(GetLastError())});
            return;
        }
        const std::string runtimeFolder = folderOf(runtimePath);
        const std::string importer = runtimePath.substr(runtimeFolder.size() + 1);
        for (const ImportedDll& dll : staticImports(MappedImage(mapped.get()))) {
            report_.record({trial_load::Step, "import " + dll.name});
            std::string found;
            const HMODULE module = loadProgramImport(runtimeFolder, dll.name, found);
            checkLoaded(importer, dll, module, found);
        }
        // The runtime's folder is its program's: the module's imports are
        // looked for there as well.
        const int wide = MultiByteToWideChar(CP_ACP, 0, runtimeFolder.c_str(), -1, nullptr, 0);
        std::wstring folder(static_cast<std::size_t>(wide > 0 ? wide : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, runtimeFolder.c_str(), -1, &folder[0], wide);
        AddDllDirectory(folder.c_str());
    }

    void loadModule() {
        report_.record({trial_load::Step, "load"});
        // Kept to the end of the child, as runPlugin keeps it.
        const HMODULE module = LoadLibraryExA(modulePath_.c_str(), nullptr, OwnFolderSearchFlags);
        if (module == nullptr) {
            report_.record({trial_load::LoadFailed, std::to_string(GetLastError())});
            findFailingImport();
            return;
        }
        report_.record({trial_load::Loaded, loadedPath(module)});
        report_.record({trial_load::Step, "factory"});
        if (GetProcAddress(module, PluginFactoryName) == nullptr) {
            report_.record({trial_load::FactoryMissing, std::to_string(GetLastError())});
        } else {
            report_.record({trial_load::FactoryFound});
        }
        const MappedImage image(module);
        checkImports("it", image, 0);
        checkDelayImports(image);
    }

private:
    // The module did not load: its imports tried one by one, from a mapping
    // that resolves nothing and runs no code of it.
    void findFailingImport() {
        const LoadedModule mapped(LoadLibraryExA(modulePath_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
        if (mapped) {
            checkImports("it", MappedImage(mapped.get()), 0);
        }
    }

    // Each DLL the image imports, loaded as the loader loads it for the
    // module: from the module's folder with the launch's flags, or by name
    // from the program's and the system folders; then each function it is
    // asked for. Kept loaded, as the module would keep them.
    void checkImports(const std::string& importer, const MappedImage& image, int depth) {
        for (const ImportedDll& dll : staticImports(image)) {
            if (!checked_.insert(importer + "\t" + dll.name).second) {
                continue;
            }
            report_.record({trial_load::Step, "import " + dll.name});
            const std::string besideModule = moduleFolder_ + "\\" + dll.name;
            const bool beside = isFile(besideModule);
            const HMODULE module = beside ? LoadLibraryExA(besideModule.c_str(), nullptr, OwnFolderSearchFlags)
                                          : LoadLibraryExA(dll.name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
            if (!checkLoaded(importer, dll, module, beside ? besideModule : std::string()) && beside &&
                depth < ImportDepthLimit) {
                // One of the module's own that failed: why, one level down.
                const LoadedModule mapped(LoadLibraryExA(besideModule.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
                if (mapped) {
                    checkImports(dll.name, MappedImage(mapped.get()), depth + 1);
                }
            }
        }
    }

    // Records a failed load, or each function the loaded DLL lacks; true
    // when it loaded.
    bool checkLoaded(const std::string& importer, const ImportedDll& dll, HMODULE module, const std::string& path) {
        if (module == nullptr) {
            std::vector<std::string> fields{trial_load::ImportFailed, importer, dll.name,
                                            std::to_string(GetLastError())};
            if (!path.empty()) {
                fields.push_back(path);
            }
            report_.record(fields);
            return false;
        }
        for (const ImportedFunction& function : dll.functions) {
            if (findFunction(module, function) == nullptr) {
                report_.record({trial_load::FunctionMissing, importer, dll.name, functionName(function)});
            }
        }
        return true;
    }

    // Loaded at their first call by the delay-load helper, with LoadLibraryA
    // and the process's own search: the current directory and PATH included.
    void checkDelayImports(const MappedImage& image) {
        for (const ImportedDll& dll : delayImports(image)) {
            report_.record({trial_load::Step, "delay " + dll.name});
            const HMODULE module = LoadLibraryA(dll.name.c_str());
            if (module == nullptr) {
                report_.record({trial_load::DelayMissing, dll.name, std::to_string(GetLastError())});
                continue;
            }
            report_.record({trial_load::DelayFound, dll.name, loadedPath(module)});
            for (const ImportedFunction& function : dll.functions) {
                if (findFunction(module, function) == nullptr) {
                    report_.record({trial_load::FunctionMissing, "it", dll.name, functionName(function)});
                }
            }
        }
    }

    const Report& report_;
    std::string modulePath_;
    std::string moduleFolder_;
    // Each importer's DLL is tried once.
    std::set<std::string> checked_;
};

}  // namespace

bool isTrialLoadChild(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments[0] == trial_load::ChildCommand;
}

int runTrialLoadChild(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3 || arguments.size() > 4) {
        return 2;
    }
    const Report report(arguments[1]);
    if (!report) {
        return 1;
    }
    static const std::string CrashPrefix = std::string(trial_load::Crash) + "\t";
    endOnUnhandledException(report.handle(), CrashPrefix.c_str(), trial_load::ChildCrashed);
    TrialChild child(report, arguments[2]);
    if (arguments.size() == 4) {
        child.loadRuntimeImports(arguments[3]);
    }
    child.loadModule();
    report.record({trial_load::End});
    return 0;
}

}  // namespace vexa::host

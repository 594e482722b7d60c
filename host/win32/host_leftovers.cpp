#include "host/win32/host_leftovers.h"

#include "owners/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vexa::host {

namespace {

// A DWORD has at most ten decimal digits.
constexpr std::size_t ProcessIdDigits = 10;

// A leftover's name and when it was last written.
using Leftover = std::pair<std::string, FILETIME>;

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The process id that `name` carries right after `prefix`, and what follows
// the digits; none unless the digits fit a DWORD.
std::optional<std::pair<DWORD, std::string>> splitOwner(const std::string& name, const char* prefix) {
    const std::size_t start = std::strlen(prefix);
    if (name.compare(0, start, prefix) != 0) {
        return std::nullopt;
    }
    std::size_t end = start;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) {
        ++end;
    }
    if (end == start || end - start > ProcessIdDigits) {
        return std::nullopt;
    }
    const unsigned long long id = std::stoull(name.substr(start, end - start));
    if (id > MAXDWORD) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<DWORD>(id), name.substr(end));
}

std::optional<DWORD> scratchKeyOwner(const std::string& name) {
    const auto split = splitOwner(name, ScratchKeyPrefix);
    if (!split || split->second.size() < 2 || split->second[0] != '-' || !allDigits(split->second.substr(1))) {
        return std::nullopt;
    }
    return split->first;
}

std::optional<DWORD> logFileOwner(const std::string& name) {
    const auto split = splitOwner(name, HostLogPrefix);
    if (!split || split->second != HostLogSuffix) {
        return std::nullopt;
    }
    return split->first;
}

// Whether the host that wrote a leftover at `leftAt` may still run. A
// process that cannot be opened for another reason than its absence (one
// of another user) is taken to run.
bool ownerMayRun(DWORD processId, const FILETIME& leftAt) {
    if (processId == GetCurrentProcessId()) {
        return true;
    }
    const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
        return false;
    }
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
        return true;
    }
    return CompareFileTime(&created, &leftAt) <= 0;
}

std::vector<Leftover> scratchKeys(HKEY parent) {
    std::vector<Leftover> keys;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        FILETIME written{};
        const LONG read = RegEnumKeyExA(parent, index, name, &length, nullptr, nullptr, nullptr, &written);
        if (read == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (read == ERROR_SUCCESS) {
            keys.emplace_back(std::string(name, length), written);
        }
    }
    return keys;
}

void removeScratchKeysOfEndedHosts() {
    RegistryKey parent;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ScratchParentKey, 0, KEY_READ | DELETE, parent.receive()) != ERROR_SUCCESS) {
        return;
    }
    // Listed first: deleting while enumerating would skip keys.
    for (const Leftover& key : scratchKeys(parent.get())) {
        const std::optional<DWORD> owner = scratchKeyOwner(key.first);
        if (owner && !ownerMayRun(*owner, key.second)) {
            RegDeleteTreeA(parent.get(), key.first.c_str());
        }
    }
}

// The later of two times: a file copied in keeps an older write time than
// its creation here.
FILETIME later(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b) < 0 ? b : a;
}

void removeLogFilesOfEndedHosts() {
    const std::string folder = temporaryFolder();
    if (folder.empty()) {
        return;
    }
    std::vector<Leftover> files;
    WIN32_FIND_DATAA found{};
    {
        const FileSearch search(FindFirstFileA((folder + HostLogPrefix + "*" + HostLogSuffix).c_str(), &found));
        if (!search) {
            return;
        }
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                files.emplace_back(found.cFileName, later(found.ftCreationTime, found.ftLastWriteTime));
            }
        } while (FindNextFileA(search.get(), &found));
    }
    for (const Leftover& file : files) {
        const std::optional<DWORD> owner = logFileOwner(file.first);
        if (owner && !ownerMayRun(*owner, file.second)) {
            DeleteFileA((folder + file.first).c_str());
        }
    }
}

}  // namespace

std::string ownScratchKeyName() {
    return ScratchKeyPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
}

std::string temporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH + 1, folder);
    return length == 0 || length > MAX_PATH ? std::string() : std::string(folder, length);
}

void removeLeftoversOfEndedHosts() {
    removeScratchKeysOfEndedHosts();
    removeLogFilesOfEndedHosts();
}

}  // namespace vexa::host

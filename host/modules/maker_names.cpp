#include "host/modules/maker_names.h"

#include "host/modules/pe_image.h"

#include <algorithm>

namespace vexa::host {

namespace {

// One member under GCC's name, which both architectures share, and MSVC's
// names of the 32-bit and the 64-bit build.
struct MemberNames {
    const char* gnu;
    const char* msvc32;
    const char* msvc64;
};

constexpr MemberNames LogMembers[] = {
    {"_ZN3Log12writeMessageExjPKcz", "?writeMessage@Log@@SAX_JIPBDZZ", "?writeMessage@Log@@SAX_JIPEBDZZ"},
    {"_ZN3Log10writeDebugExjPKcz", "?writeDebug@Log@@SAX_JIPBDZZ", "?writeDebug@Log@@SAX_JIPEBDZZ"},
    {"_ZN3Log10writeErrorExjPKcz", "?writeError@Log@@SAX_JIPBDZZ", "?writeError@Log@@SAX_JIPEBDZZ"},
};

constexpr MemberNames LockMembers[] = {
    {"_ZN5CLockC1Ev", "??0CLock@@QAE@XZ", "??0CLock@@QEAA@XZ"},
    {"_ZN5CLockD1Ev", "??1CLock@@QAE@XZ", "??1CLock@@QEAA@XZ"},
    {"_ZN5CLock4lockEv", "?lock@CLock@@QAEXXZ", "?lock@CLock@@QEAAXXZ"},
    {"_ZN5CLock6unlockEv", "?unlock@CLock@@QAEXXZ", "?unlock@CLock@@QEAAXXZ"},
};

constexpr const char* GnuNames = "gnu";
constexpr const char* MsvcNames = "msvc";

bool exports(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// True when a member the library imports is missing and every missing one
// is there under the other compiler's name.
template <std::size_t Count>
bool hasOtherNames(const MemberNames (&members)[Count], const std::vector<std::string>& dllExports, bool wantsGnu,
                   bool is64Bit) {
    bool missing = false;
    for (const MemberNames& member : members) {
        const char* const msvc = is64Bit ? member.msvc64 : member.msvc32;
        const char* const wanted = wantsGnu ? member.gnu : msvc;
        const char* const other = wantsGnu ? msvc : member.gnu;
        if (exports(dllExports, wanted)) {
            continue;
        }
        if (!exports(dllExports, other)) {
            return false;
        }
        missing = true;
    }
    return missing;
}

}  // namespace

std::string describeMakerNamesMismatch(const MakerNamesFacts& facts) {
    const bool wantsGnu = facts.libraryNames == GnuNames;
    if (!wantsGnu && facts.libraryNames != MsvcNames) {
        return {};
    }
    const bool is64Bit = facts.machine == pe_machine::Amd64;
    const bool log = hasOtherNames(LogMembers, facts.logExports, wantsGnu, is64Bit);
    const bool lock = hasOtherNames(LockMembers, facts.lockExports, wantsGnu, is64Bit);
    if (!log && !lock) {
        return {};
    }
    const std::string dlls = log && lock ? "VexaLog.dll and VexaLock.dll were"
                             : log       ? "VexaLog.dll was"
                                         : "VexaLock.dll was";
    if (wantsGnu) {
        return dlls + " built by Visual Studio (MSVC's names) and VexaPluginLauncher.dll by MinGW for GCC's names" +
               " (VEXA_MAKER_ABI=gnu): build the library with -DVEXA_MAKER_ABI=msvc.\n";
    }
    return dlls + " built by GCC (GCC's names) and VexaPluginLauncher.dll for MSVC's names (VEXA_MAKER_ABI=msvc):" +
           " build the library with MinGW and -DVEXA_MAKER_ABI=gnu.\n";
}

}  // namespace vexa::host

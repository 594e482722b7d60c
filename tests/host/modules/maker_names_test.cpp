// The sentence for a library that imports the log and lock libraries under
// the other compiler's names than they export.
#include "host/modules/maker_names.h"

#include "host/modules/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

using Names = std::vector<std::string>;

// The exports of each kind of log and lock library, as their DLLs list them.
const Names GnuLog = {"_ZN3Log10writeDebugExjPKcz", "_ZN3Log10writeErrorExjPKcz", "_ZN3Log12writeMessageExjPKcz"};
// The 32-bit and 64-bit lists differ only in how a pointer is encoded, PBD against PEBD, yet as
// strings they have nothing in common. A check must therefore pick the list by the library's
// machine.
const Names Msvc32Log = {"?writeDebug@Log@@SAX_JIPBDZZ", "?writeError@Log@@SAX_JIPBDZZ",
                         "?writeMessage@Log@@SAX_JIPBDZZ"};
const Names Msvc64Log = {"?writeDebug@Log@@SAX_JIPEBDZZ", "?writeError@Log@@SAX_JIPEBDZZ",
                         "?writeMessage@Log@@SAX_JIPEBDZZ"};
// One list serves both machines: the cases pair it with I386 and with Amd64. Its members stand in
// another order than in the MSVC lists, so they cannot be matched by position.
const Names GnuLock = {"_ZN5CLock4lockEv", "_ZN5CLock6unlockEv", "_ZN5CLockC1Ev", "_ZN5CLockD1Ev"};
const Names Msvc32Lock = {"??0CLock@@QAE@XZ", "??1CLock@@QAE@XZ", "?lock@CLock@@QAEXXZ", "?unlock@CLock@@QAEXXZ"};
const Names Msvc64Lock = {"??0CLock@@QEAA@XZ", "??1CLock@@QEAA@XZ", "?lock@CLock@@QEAAXXZ", "?unlock@CLock@@QEAAXXZ"};

const std::string GnuLibraryFix =
    " built by Visual Studio (MSVC's names) and VexaPluginLauncher.dll by MinGW for GCC's names "
    "(VEXA_MAKER_ABI=gnu): build the library with -DVEXA_MAKER_ABI=msvc.\n";
const std::string MsvcLibraryFix =
    " built by GCC (GCC's names) and VexaPluginLauncher.dll for MSVC's names (VEXA_MAKER_ABI=msvc): "
    "build the library with MinGW and -DVEXA_MAKER_ABI=gnu.\n";

// Works on its own copy, so the shared lists stay whole, and `name` may refer to an element of the
// very list passed in, as Msvc32Log[0] does below. A name that is not there changes nothing.
Names without(Names names, const std::string& name) {
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    return names;
}

Names joined(Names first, const Names& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The facts are the library's own setting, its machine, then the exports of the log and of the
// lock library. An empty `expected` means that nothing is to be said.
struct MismatchCase {
    const char* name;
    MakerNamesFacts facts;
    std::string expected;
};

// A DLL is named when a wanted name is missing and the same member is there under the other
// compiler's name for that machine. One swapped member, writeError alone, is enough. With
// writeDebug missing under both names the result is empty, although the other two are there under
// MSVC's names.
TEST(MakerNames, SaysWhichCompilerBuiltWhichWhenTheOtherNamesAreThere) {
    const std::vector<MismatchCase> cases = {
        {"GCC's names wanted, both of MSVC's 32-bit build",
         {"gnu", pe_machine::I386, Msvc32Log, Msvc32Lock},
         "VexaLog.dll and VexaLock.dll were" + GnuLibraryFix},
        {"GCC's names wanted, both of MSVC's 64-bit build",
         {"gnu", pe_machine::Amd64, Msvc64Log, Msvc64Lock},
         "VexaLog.dll and VexaLock.dll were" + GnuLibraryFix},
        {"GCC's names wanted, only the log of MSVC's",
         {"gnu", pe_machine::I386, Msvc32Log, GnuLock},
         "VexaLog.dll was" + GnuLibraryFix},
        {"GCC's names wanted, only the lock of MSVC's",
         {"gnu", pe_machine::Amd64, GnuLog, Msvc64Lock},
         "VexaLock.dll was" + GnuLibraryFix},
        {"MSVC's 32-bit names wanted, both of GCC's",
         {"msvc", pe_machine::I386, GnuLog, GnuLock},
         "VexaLog.dll and VexaLock.dll were" + MsvcLibraryFix},
        {"MSVC's 64-bit names wanted, the log of GCC's",
         {"msvc", pe_machine::Amd64, GnuLog, Msvc64Lock},
         "VexaLog.dll was" + MsvcLibraryFix},
        {"one member missing, its other name there, the rest matching",
         {"gnu", pe_machine::I386,
          joined(without(GnuLog, "_ZN3Log10writeErrorExjPKcz"), {"?writeError@Log@@SAX_JIPBDZZ"}), GnuLock},
         "VexaLog.dll was" + GnuLibraryFix},
        {"the names agree, GCC's", {"gnu", pe_machine::I386, GnuLog, GnuLock}, ""},
        {"the names agree, MSVC's 64-bit", {"msvc", pe_machine::Amd64, Msvc64Log, Msvc64Lock}, ""},
        {"both compilers' names exported", {"gnu", pe_machine::I386, joined(GnuLog, Msvc32Log), GnuLock}, ""},
        // The other architecture's MSVC names are not the same members.
        {"MSVC's 64-bit names wanted, the 32-bit ones there", {"msvc", pe_machine::Amd64, Msvc32Log, Msvc32Lock}, ""},
        {"a member missing under both names", {"gnu", pe_machine::I386, without(Msvc32Log, Msvc32Log[0]), GnuLock}, ""},
        {"no log or lock library there", {"msvc", pe_machine::I386, {}, {}}, ""},
        {"the library does not say", {"", pe_machine::I386, Msvc32Log, Msvc32Lock}, ""},
        {"the library says something else", {"borland", pe_machine::I386, Msvc32Log, Msvc32Lock}, ""},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole text, so a change of wording in describeMakerNamesMismatch has to be
        // made in the two tails above as well.
        EXPECT_EQ(describeMakerNamesMismatch(c.facts), c.expected);
    }
}

}  // namespace
}  // namespace vexa::host

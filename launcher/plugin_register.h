// PluginRegister: finds a plugin's module and run mode in the register file
// of the install directory. The file is read afresh for every lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

namespace xml {
class XmlDocument;
}

// One step of a lookup, in the order the lookup takes them, for a tool that
// tells a person what it did. Texts and paths are valid during the report only.
struct LookupStep {
    enum class Kind {
        RegisterUnreadable,     // the file cannot be opened
        InvalidDocument,        // the text does not parse as one valid document
        NoEntry,                // the root has no Plugin child
        EntryWithoutNumber,     // an entry passed over: it has no Num
        EntryNumberOutOfRange,  // an entry passed over: its Num lies beyond the int range
        EntryOtherNumber,       // an entry passed over: its Num is another number
        NoMatchingEntry,        // every entry was passed over
        EntryChosen,            // the first entry with the number
        NoModulePath,           // the chosen entry has no FullPath
        ModulePathResolved,     // text: the FullPath text; path: the module path; absolute: used as it stands
        ForcedInProcess,        // the selector reads no RunMode
        UnknownRunMode,         // text: a RunMode that names no run mode
        RefusedRunMode,         // text: a RunMode the selector does not accept
        AcceptedRunMode,        // text: the RunMode that decides
        NoRunModeAccepted,      // the RunModes after FullPath ran out
    };

    Kind kind;
    // Where the element the step is about starts in the register text: the
    // entry's Plugin element, or the RunMode; 0 for the other kinds.
    std::int32_t offset = 0;
    std::string_view text;
    std::string_view path;
    bool absolute = false;
};

// Where a lookup reports its steps. The library's own lookups have none,
// and without one the lookup computes nothing for it.
struct LookupObserver {
    void (*report)(void* context, const LookupStep& step) = nullptr;
    void* context = nullptr;
};

class PluginRegister {
public:
    // The process-wide instance, created on the first call under the
    // instance lock; null only when it cannot be allocated. Defined by the
    // Windows library (plugin_register_instance.cpp), which owns the lock.
    static PluginRegister* instance();

    static constexpr const char* RegisterFileName = "PluginsRegisterList.xml";
    // The register is read into a buffer of this size that keeps a
    // terminating zero byte, so at most RegisterBufferSize - 1 bytes count.
    static constexpr std::size_t RegisterBufferSize = 7000;
    using RegisterBuffer = std::array<char, RegisterBufferSize>;

    // Reads the register of `installDirectory` as the lookup parses it: the
    // buffer is zero-filled and takes at most RegisterBufferSize - 1 bytes of
    // the file, so the text ends at the file's first NUL or after the last
    // byte read. False when the file cannot be opened.
    static bool readRegister(const char* installDirectory, RegisterBuffer& buffer);

    // Finds the first `Plugin` entry of the register whose `Num` is
    // `pluginNumber`, resolves its `FullPath` against `installDirectory` into
    // `modulePath`, and picks its run mode by `selector` (see run_plugin_arguments.h).
    // False when the register cannot be read or is not a valid document, when
    // no entry has that number, when the entry has no `FullPath`, or when no
    // `RunMode` after it is accepted; `inProcess` is then untouched and
    // `modulePath` may hold the entry's path. Writes no log line.
    // With an `observer`, each step is reported to it as it is taken.
    bool lookup(const char* installDirectory, int pluginNumber, int selector, std::string& modulePath, bool& inProcess,
                const LookupObserver* observer = nullptr) const;

    // The lookup on a register already read: `registerText` is the text up
    // to its terminating NUL. False as well when either text is missing.
    bool lookupInText(const char* registerText, const char* installDirectory, int pluginNumber, int selector,
                      std::string& modulePath, bool& inProcess, const LookupObserver* observer = nullptr) const;

    // Sets `value` to 0, then searches the current element's children from the
    // first for `childName` and converts its text like atoi. False when the
    // document or name is missing, when there is no such child, or when its
    // digits lie beyond the int range (`value` then stays 0). The child found
    // stays selected.
    static bool readChildInt(xml::XmlDocument* document, const char* childName, int& value);

    // As readChildInt, but assigns the child's text; `value` is left alone
    // when nothing is found.
    static bool readChildString(xml::XmlDocument* document, const char* childName, std::string& value);
};

}  // namespace vexa

// What the register lookup makes of an install directory's register, told
// for a person: the entries as the lookup sees them, and for one plugin
// number and selector which entry and run mode it picks and why it passes
// the others over. The answer and its reasons are the lookup's own steps,
// told with the places the reading found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa::host {

// 1-based, in bytes: the column counts bytes from the start of the line.
struct TextPosition {
    int line = 1;
    int column = 1;
};

struct RunModeChild {
    std::string text;
    TextPosition position;
    // Of the RunMode element in the register text.
    std::int32_t offset = 0;
    // Stands before the entry's first FullPath, where the lookup never looks.
    bool beforeModulePath = false;
};

struct RegisterEntry {
    TextPosition position;
    // Of the Plugin element in the register text.
    std::int32_t offset = 0;
    std::optional<std::string> numberText;
    // The atoi value of the first Num; none without Num or beyond the int range.
    std::optional<int> number;
    std::optional<std::string> modulePathText;
    // Resolved against the install directory; empty without FullPath.
    std::string modulePath;
    std::vector<RunModeChild> runModes;
    // Children that differ from Num, FullPath or RunMode only in letter
    // case, which the lookup never reads: the name as written and where.
    std::vector<std::pair<std::string, TextPosition>> nearMissChildren;
};

// The register as the lookup reads it.
struct RegisterReading {
    std::string installDirectory;
    std::string registerPath;
    bool opened = false;
    // Why it was not opened: the C library's reason, or (`refusal`) that it
    // is no file on a disk, which explain does not read.
    std::string openError;
    std::string refusal;
    std::uint64_t fileSize = 0;
    // The bytes the lookup parses: at most the first 6999, up to a NUL.
    std::string text;
    // Where the text ends, just after its last byte.
    TextPosition textEnd;
    bool cut = false;
    std::optional<std::size_t> nulOffset;
    TextPosition nulPosition;
    // "UTF-16LE" or "UTF-16BE" for a register saved so, whose NUL bytes end
    // the text at once; empty otherwise.
    std::string utf16;
    bool valid = false;
    // Whether the whole file, uncut, would be valid; known only for a cut
    // register that is invalid.
    std::optional<bool> wholeFileValid;
    // The reader's message, each offset in it followed by its line and column.
    std::string errorText;
    // Of an invalid register: its top-level elements, when there are several.
    std::vector<std::pair<std::string, TextPosition>> topLevelElements;
    // Of an invalid register whose first top-level element is never closed:
    // the elements that no end tag of their own closes, in document order.
    // The reader takes what follows such an element for its siblings, and
    // its own message names only that consequence.
    std::vector<std::pair<std::string, TextPosition>> unclosedElements;
    std::string rootName;
    TextPosition rootPosition;
    std::vector<RegisterEntry> entries;
    // Elements named Plugin that are not children of the root.
    std::vector<TextPosition> strayPluginElements;
    // Children of the root that differ from Plugin only in letter case.
    std::vector<std::pair<std::string, TextPosition>> nearMissEntries;
};

RegisterReading readRegister(const std::string& installDirectory);

// Which entry and run mode the lookup takes for one plugin number and selector.
struct LaunchChoice {
    bool accepted = false;
    bool inProcess = false;
    std::string modulePath;
    // Why, step by step, in the lookup's order.
    std::vector<std::string> reasons;
};

// The lookup runs on the text the reading holds, so that both see the same
// bytes and the file is read once.
LaunchChoice chooseLaunch(const RegisterReading& reading, int pluginNumber, int selector);

// What is worth saying about the registry value the install directory comes
// from: blanks at its ends, which belong to the path, and a REG_EXPAND_SZ
// type, which runPlugin does not expand. Empty when nothing is.
std::string describeInstallDirectoryValue(const std::string& directory, bool expandable);

// Texts for the host to print, narrow text in the register's own bytes.
std::string describeRegister(const RegisterReading& reading);
std::string describeChoice(const RegisterReading& reading, int pluginNumber, int selector, const LaunchChoice& choice);

}  // namespace vexa::host

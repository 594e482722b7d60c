// Portable standard C++: this file includes no Windows header.
#include "host/register_explanation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/selector_names.h"
#include "launcher/plugin_register.h"
#include "launcher/run_selector.h"
#include "xml/xml_document.h"

namespace vexa::host {

namespace {

// The strings in this group name the elements searched for as children. This one is also compared
// with tag names when Plugin elements outside the root's children are collected.
constexpr const char* entryElement = "Plugin";
constexpr const char* numberElement = "Num";
constexpr const char* modulePathElement = "FullPath";
constexpr const char* runModeElement = "RunMode";
constexpr const char* inProcessMode = "InProcess";
constexpr const char* outProcessMode = "OutProcess";
// The mark counts wherever it stands in a path, not just after the first letter: D:\a.dll holds
// it, D:a.dll and \\server\a.dll do not.
constexpr const char* drivePathMark = ":\\";
// The lookup reads this much of the register; the rest never counts.
constexpr std::size_t registerTextLimit = PluginRegister::registerBufferSize - 1;
// Only to tell whether the cut is what spoils a register; a file beyond this
// is not parsed whole.
constexpr std::size_t wholeFileParseLimit = 16u << 20;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Positions of a text, by the offsets of its line starts.
class LineMap {
public:
    // The table starts with 0, so even an empty text has one line and at() has a start to step
    // back to. "ab\ncd" gives the starts 0 and 3. A carriage return is an ordinary byte here and
    // takes a column of its own.
    explicit LineMap(const std::string& text) {
        lineStarts_.push_back(0);
        for (std::size_t offset = 0; offset < text.size(); ++offset) {
            if (text[offset] == '\n') {
                lineStarts_.push_back(offset + 1);
            }
        }
    }
    TextPosition at(std::size_t offset) const {
        const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        const std::size_t lineStart = *(next - 1);
        return TextPosition{static_cast<int>(next - lineStarts_.begin()), static_cast<int>(offset - lineStart + 1)};
    }

private:
    // Ascending by construction, as upper_bound requires, and never empty.
    std::vector<std::size_t> lineStarts_;
};

std::string describePosition(TextPosition position) {
    return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

// Every "offset N" of a reader message gets its line and column after it.
std::string annotateOffsets(const std::string& message, const LineMap& lines) {
    static const std::string marker = "offset ";
    std::string annotated;
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = message.find(marker, from);
        if (found == std::string::npos) {
            break;
        }
        // The digit scan may stop at once, when the marker is followed by something other than a
        // number; that part is then copied without a position. The cast to unsigned char is needed
        // because isdigit is undefined for negative char values.
        std::size_t end = found + marker.size();
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) {
            ++end;
        }
        annotated.append(message, from, end - from);
        if (end > found + marker.size()) {
            const auto offset = std::strtoull(message.c_str() + found + marker.size(), nullptr, 10);
            annotated += " (" + describePosition(lines.at(static_cast<std::size_t>(offset))) + ")";
        }
        // The end lies at least one marker length past the find, so each round moves forward.
        // Inserted positions go into the copy and are not searched themselves.
        from = end;
    }
    // Copies what follows the last marker, or the whole message if it has none.
    annotated.append(message, from, std::string::npos);
    return annotated;
}

// A register text as it can be shown on one line: control bytes escaped,
// other bytes as they stand.
std::string quoted(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) {
        // Taken as unsigned, bytes from 0x80 up are not mistaken for control bytes below 0x20, so
        // non-ASCII text passes through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // An escape such as \x1B takes four characters and the terminator, which fits the
            // eight bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

// The name is scanned again from the document's text, one byte past the element's start offset to
// step over the opening bracket. The result is a copy, and empty if no name can be scanned there.
std::string tagName(const xml::XmlDocument& document, xml::ElementIndex element) {
    xml::ScanCursor cursor(document.text().c_str());
    cursor.position = document.record(element).startOffset + 1;
    if (!xml::scanName(cursor)) {
        return {};
    }
    return std::string(cursor.name());
}

std::string resolveModulePath(const std::string& installDirectory, const std::string& text) {
    if (text.find(drivePathMark) != std::string::npos) {
        return text;
    }
    return installDirectory + "\\" + text;
}

// Three outcomes: true, false, or no value for a text that is neither mode. Callers must test for
// a value before they read the bool, since OutProcess yields a value that is false. "InProcess "
// with a trailing space yields none.
std::optional<bool> runsInProcess(const std::string& mode) {
    if (mode == inProcessMode) {
        return true;
    }
    if (mode == outProcessMode) {
        return false;
    }
    return std::nullopt;
}

// The file as the lookup reads it, and whether it is longer.
void readRegisterFile(RegisterReading& reading, std::string& wholeFile) {
    // Cleared first, so that an error left by an earlier call is not reported as the reason here.
    // Standard C does not oblige fopen to set errno, hence the fallback text below.
    errno = 0;
    // Binary mode keeps line ends untranslated, so that sizes and offsets count the bytes of the
    // file itself.
    const UniqueFile file(std::fopen(reading.registerPath.c_str(), "rb"));
    if (!file) {
        reading.openError = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return;
    }
    reading.opened = true;
    char chunk[4096];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        if (count == 0) {
            break;
        }
        // Counts all bytes read, including those no longer kept below. readRegister compares this
        // count with the size of wholeFile to learn whether the kept text is complete.
        reading.fileSize += count;
        // The test comes before the append, so the kept text can run over the limit by less than
        // one chunk.
        if (wholeFile.size() < wholeFileParseLimit) {
            wholeFile.append(chunk, count);
        }
    }
    // Judged by the file's length, before any NUL shortens the text. A file of exactly
    // registerTextLimit bytes is not cut.
    reading.cut = reading.fileSize > registerTextLimit;
    reading.text = wholeFile.substr(0, registerTextLimit);
    // Searched only after the cut, because a NUL beyond the limit has no effect on what the lookup
    // reads; nulOffset stays unset for such a file.
    const std::size_t nul = reading.text.find('\0');
    if (nul != std::string::npos) {
        reading.nulOffset = nul;
        reading.text.resize(nul);
    }
}

// Expects the document's current child to be a Plugin element. It enters that element and leaves
// it again, so that the caller's search can go on to the next Plugin from the same place.
RegisterEntry readEntry(xml::XmlDocument& document, const std::string& installDirectory, const LineMap& lines) {
    RegisterEntry entry;
    // Taken before enterElement, because afterwards childIndex refers to the children of the entry
    // instead of the entry itself.
    entry.position = lines.at(static_cast<std::size_t>(document.record(document.childIndex()).startOffset));
    document.enterElement();

    int number = 0;
    // Two results are kept apart here. The return value tells whether a number was read, and a
    // current child other than 0 tells that a Num element was found. A Num of 99999999999
    // therefore leaves numberText set and number empty, which describeNumber reports as beyond the
    // int range.
    const bool numberRead = PluginRegister::readChildInt(&document, numberElement, number);
    if (document.childIndex() != 0) {
        entry.numberText = document.childText();
        if (numberRead) {
            entry.number = number;
        }
    }

    std::string modulePathText;
    std::int32_t modulePathOffset = 0;
    if (PluginRegister::readChildString(&document, modulePathElement, modulePathText)) {
        entry.modulePathText = modulePathText;
        entry.modulePath = resolveModulePath(installDirectory, modulePathText);
        // After a successful read the current child is still the FullPath element, so its record
        // gives the offset that the run modes are compared with.
        modulePathOffset = document.record(document.childIndex()).startOffset;
    }

    // Starts again from the first child so that RunMode elements before FullPath are collected
    // too. The lookup does not see those, but the explanation has to name them.
    document.rewindChildren();
    while (document.findChildElement(runModeElement)) {
        const std::int32_t offset = document.record(document.childIndex()).startOffset;
        RunModeChild mode;
        mode.text = document.childText();
        mode.position = lines.at(static_cast<std::size_t>(offset));
        // With FullPath at offset 80, a RunMode at 40 is marked and one at 120 is not. Without a
        // FullPath there is nothing to stand before, and the flag stays false.
        mode.beforeModulePath = entry.modulePathText.has_value() && offset < modulePathOffset;
        entry.runModes.push_back(std::move(mode));
    }
    // Must pair with enterElement above; otherwise the search in readEntries would go on among
    // this entry's children.
    document.leaveElement();
    return entry;
}

// Needs a document that parsed without error, because the first child of record 0 is taken as the
// root without a test.
void readEntries(xml::XmlDocument& document, RegisterReading& reading, const LineMap& lines) {
    const xml::ElementIndex root = document.record(0).firstChild;
    reading.rootName = tagName(document, root);
    reading.rootPosition = lines.at(static_cast<std::size_t>(document.record(root).startOffset));

    // Entries are stored in document order. The 1-based ordinals in the texts and the rule that
    // the first entry of a number wins both rest on that order.
    if (document.findChildElement(entryElement)) {
        do {
            reading.entries.push_back(readEntry(document, reading.installDirectory, lines));
        } while (document.findChildElement(entryElement));
    }
    // Record 0 holds the top-level elements and is not one itself, so the walk starts at 1. It
    // goes through the records at every depth, so a Plugin nested inside another Plugin is found.
    // The root is left out even if it is named Plugin, since describeRegister has its own remark
    // for that.
    for (xml::ElementIndex element = 1; element < document.recordCount(); ++element) {
        const xml::ElementRecord& record = document.record(element);
        if (element != root && record.parentElement != root && tagName(document, element) == entryElement) {
            reading.strayPluginElements.push_back(lines.at(static_cast<std::size_t>(record.startOffset)));
        }
    }
}

// "Root element has sibling" names no place; the list of top-level elements does.
void readTopLevelElements(const xml::XmlDocument& document, RegisterReading& reading, const LineMap& lines) {
    // A parse can fail before it has made any record, and then there is no record 0 to read.
    if (document.recordCount() == 0) {
        return;
    }
    // Index 0 ends the sibling chain; it can serve as the end mark because record 0 is nobody's
    // sibling.
    for (xml::ElementIndex element = document.record(0).firstChild; element != 0;
         element = document.record(element).nextSibling) {
        reading.topLevelElements.emplace_back(tagName(document, element),
                                              lines.at(static_cast<std::size_t>(document.record(element).startOffset)));
    }
    // A single top-level element explains nothing about the failure, so the list is kept only from
    // two upwards.
    if (reading.topLevelElements.size() < 2) {
        reading.topLevelElements.clear();
    }
}

// What atoi makes of a Num text, when that is worth saying.
std::string describeNumber(const RegisterEntry& entry) {
    if (!entry.numberText) {
        return "Num: none, so the entry never matches, not even plugin 0";
    }
    const std::string shown = "Num " + quoted(*entry.numberText);
    if (!entry.number) {
        return shown + " lies beyond the int range and matches no plugin number";
    }
    // Retraces the steps of atoi: white space, at most one sign, then digits. It only finds out
    // how much of the text was used; the value shown is the one already read. For "  +12ab" the
    // walk stops at the "a", and the result is "counts as 12, by its leading digits".
    const std::string& text = *entry.numberText;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    // A text such as "x7" or "-" ends here. It counts as 0, so the entry does match plugin 0,
    // unlike an entry with no Num at all.
    if (at == digits) {
        return shown + " has no leading digits and counts as 0";
    }
    // Anything left after the digits leads here, even a single trailing space.
    if (at < text.size()) {
        return shown + " counts as " + std::to_string(*entry.number) + ", by its leading digits";
    }
    return shown + " = " + std::to_string(*entry.number);
}

// The ordinal is 1-based and must lie between 1 and the number of entries; entry 1 is stored at
// index 0.
std::string describeEntryName(const RegisterReading& reading, std::size_t ordinal) {
    return "entry " + std::to_string(ordinal) + " (" + describePosition(reading.entries[ordinal - 1].position) + ")";
}

std::string describeRunMode(const RunModeChild& mode) {
    return "RunMode " + quoted(mode.text) + " (" + describePosition(mode.position) + ")";
}

// The run mode texts a selector lets through, for the reasons.
std::string acceptedModes(int selector) {
    // Must agree case by case with selectorAccepts, or the reasons would contradict the choice.
    // forceInProcess falls to the default here, but chooseFromEntries returns before it would ask.
    switch (selector) {
    case run_selector::anyMode:
        return "InProcess or OutProcess";
    case run_selector::inProcessOnly:
        return "only InProcess";
    case run_selector::outProcessOnly:
        return "only OutProcess";
    default:
        return "no run mode";
    }
}

bool selectorAccepts(int selector, bool inProcess) {
    // An unknown selector accepts neither mode, so every RunMode is passed over.
    switch (selector) {
    case run_selector::anyMode:
        return true;
    case run_selector::inProcessOnly:
        return inProcess;
    case run_selector::outProcessOnly:
        return !inProcess;
    default:
        return false;
    }
}

// Walks the run modes in document order and stops at the first acceptable one, adding a reason for
// each one it handles. Expects an entry with a FullPath, since the positions are judged against
// it. With outProcessOnly and the modes InProcess, OutProcess, the first is passed over and the
// second accepted.
void chooseRunMode(const RegisterEntry& entry, int selector, LaunchChoice& choice) {
    const std::string selectorText = describeSelector(selector);
    bool anySeen = false;
    for (const RunModeChild& mode : entry.runModes) {
        if (mode.beforeModulePath) {
            choice.reasons.push_back(describeRunMode(mode) + " stands before FullPath and is never seen");
            continue;
        }
        // Set before the mode's text is examined, so an unknown or refused mode still counts as
        // seen. The closing reason uses this to tell "none was accepted" from "there was none
        // after FullPath".
        anySeen = true;
        const std::optional<bool> inProcess = runsInProcess(mode.text);
        // Tests whether there is a value, not what it is: OutProcess gives a value of false and
        // goes on to the selector.
        if (!inProcess) {
            choice.reasons.push_back(describeRunMode(mode) +
                                     " is neither \"InProcess\" nor \"OutProcess\" (exact, case-sensitive, "
                                     "untrimmed) and is passed over");
            continue;
        }
        if (!selectorAccepts(selector, *inProcess)) {
            choice.reasons.push_back(describeRunMode(mode) + " is passed over: selector " + selectorText +
                                     " accepts " + acceptedModes(selector));
            continue;
        }
        choice.reasons.push_back(describeRunMode(mode) + " is accepted by selector " + selectorText);
        choice.accepted = true;
        choice.inProcess = *inProcess;
        return;
    }
    // Reached only when nothing was accepted; choice.accepted keeps the value it came with.
    choice.reasons.push_back(anySeen ? "no RunMode after FullPath is accepted by selector " + selectorText
                                     : "the entry has no RunMode after its FullPath");
}

void chooseFromEntries(const RegisterReading& reading, int pluginNumber, int selector, LaunchChoice& choice) {
    const auto& entries = reading.entries;
    // An optional without a value never equals an int, so an entry with no Num, or one beyond the
    // int range, cannot match even plugin 0.
    const auto matches = [pluginNumber](const RegisterEntry& entry) { return entry.number == pluginNumber; };
    const auto first = std::find_if(entries.begin(), entries.end(), matches);
    if (first == entries.end()) {
        choice.reasons.push_back("no entry has Num " + std::to_string(pluginNumber));
        // Only entries that can match no number at all get a line here. An entry with some other
        // readable number is passed over in silence.
        for (std::size_t ordinal = 1; ordinal <= entries.size(); ++ordinal) {
            const RegisterEntry& entry = entries[ordinal - 1];
            if (!entry.numberText) {
                choice.reasons.push_back(describeEntryName(reading, ordinal) + " has no Num and never matches");
            } else if (!entry.number) {
                choice.reasons.push_back(describeEntryName(reading, ordinal) + ": " + describeNumber(entry));
            }
        }
        return;
    }
    choice.entry = static_cast<std::size_t>(first - entries.begin()) + 1;
    const RegisterEntry& entry = *first;
    choice.reasons.push_back(describeEntryName(reading, choice.entry) + " is the first with Num " +
                             std::to_string(pluginNumber));
    // Later entries with the same number are named only for the reader. They cannot change the
    // choice, which is settled by the first one.
    for (auto later = std::find_if(first + 1, entries.end(), matches); later != entries.end();
         later = std::find_if(later + 1, entries.end(), matches)) {
        choice.reasons.push_back(describeEntryName(reading, static_cast<std::size_t>(later - entries.begin()) + 1) +
                                 " has Num " + std::to_string(pluginNumber) +
                                 " as well and is never looked at: the first entry of a number decides");
    }
    // The search ends here even if a later entry of the same number has a FullPath.
    if (!entry.modulePathText) {
        choice.reasons.push_back("it has no FullPath, so the lookup fails");
        return;
    }
    // Set before any run mode is judged, so a filled path does not mean the plugin starts; only
    // accepted tells that.
    choice.modulePath = entry.modulePath;
    // Comparing the two is enough to tell the cases apart: resolveModulePath returns the text
    // unchanged only if it holds the mark, and otherwise the result is longer by at least a
    // backslash.
    choice.reasons.push_back(entry.modulePath == *entry.modulePathText
                                 ? "its FullPath " + quoted(*entry.modulePathText) + " holds \":\\\" and is used as it stands"
                                 : "its FullPath " + quoted(*entry.modulePathText) +
                                       " is taken relative to the install directory: " + entry.modulePath);
    // Stands after the FullPath test because this selector still needs a module, and before the
    // run modes because it ignores them.
    if (selector == run_selector::forceInProcess) {
        choice.reasons.push_back("selector " + describeSelector(selector) + " reads no RunMode and runs it in-process");
        choice.accepted = true;
        choice.inProcess = true;
        return;
    }
    chooseRunMode(entry, selector, choice);
}

// Runs the library's own lookup for the same arguments and compares its answer with the one worked
// out from the reading. Expects choice to be filled in already.
void checkAgainstLookup(const RegisterReading& reading, int pluginNumber, int selector, LaunchChoice& choice) {
    std::string modulePath;
    bool inProcess = false;
    const bool found =
        PluginRegister().lookup(reading.installDirectory.c_str(), pluginNumber, selector, modulePath, inProcess);
    // If both say the plugin does not start, the path and mode are not compared, since they carry
    // no meaning then.
    if (found == choice.accepted && (!found || (inProcess == choice.inProcess && modulePath == choice.modulePath))) {
        return;
    }
    choice.disagreement = found ? std::string("the library's lookup starts it ") +
                                      (inProcess ? "in-process" : "out of process") + " from " + modulePath
                                : "the library's lookup does not start it";
    // The library decides; the explanation above may have missed something.
    choice.accepted = found;
    // When the lookup fails, the path and mode from the explanation are left in place, so callers
    // must test accepted before they use them.
    if (found) {
        choice.inProcess = inProcess;
        choice.modulePath = modulePath;
    }
}

// Names at most five elements and counts the others: seven elements end in "and 2 more". The empty
// result for an empty list lets the caller append it without a test.
std::string describeTopLevelElements(const RegisterReading& reading) {
    constexpr std::size_t shown = 5;
    const auto& elements = reading.topLevelElements;
    if (elements.empty()) {
        return {};
    }
    std::string out = "Top-level elements:";
    for (std::size_t index = 0; index < elements.size() && index < shown; ++index) {
        out += (index == 0 ? " " : ", ") + elements[index].first + " (" + describePosition(elements[index].second) + ")";
    }
    if (elements.size() > shown) {
        out += " and " + std::to_string(elements.size() - shown) + " more";
    }
    return out + "\n";
}

}  // namespace

RegisterReading readRegister(const std::string& installDirectory) {
    RegisterReading reading;
    reading.installDirectory = installDirectory;
    reading.registerPath = installDirectory + "\\" + PluginRegister::registerFileName;
    std::string wholeFile;
    readRegisterFile(reading, wholeFile);
    if (!reading.opened) {
        return reading;
    }
    // Built from the shortened text, not the whole file, because the document's offsets refer to
    // the text that was parsed.
    const LineMap lines(reading.text);
    xml::XmlDocument document;
    reading.valid = document.parseText(reading.text.c_str());
    if (!reading.valid) {
        reading.errorText = annotateOffsets(document.errorText(), lines);
        readTopLevelElements(document, reading, lines);
        // The second parse is worth making only if the cut removed something, wholeFile holds
        // every byte of the file, and no NUL would end the C string early. If one of these fails,
        // wholeFileValid stays without a value, meaning unknown.
        if (reading.cut && wholeFile.size() == reading.fileSize && wholeFile.find('\0') == std::string::npos) {
            xml::XmlDocument whole;
            reading.wholeFileValid = whole.parseText(wholeFile.c_str());
        }
        return reading;
    }
    readEntries(document, reading, lines);
    return reading;
}

// The first three branches cover readings without entries to choose from. The comparison with the
// lookup follows in all cases, even after a failed reading, as the register may have changed since
// then.
LaunchChoice chooseLaunch(const RegisterReading& reading, int pluginNumber, int selector) {
    LaunchChoice choice;
    if (!reading.opened) {
        choice.reasons.push_back("the register cannot be opened");
    } else if (!reading.valid) {
        choice.reasons.push_back("the register is not a valid document");
    } else if (reading.entries.empty()) {
        choice.reasons.push_back("the root element has no Plugin child");
    } else {
        chooseFromEntries(reading, pluginNumber, selector, choice);
    }
    checkAgainstLookup(reading, pluginNumber, selector, choice);
    return choice;
}

std::string describeRegister(const RegisterReading& reading) {
    std::string out = "Install directory: " + reading.installDirectory + "\n";
    if (!reading.opened) {
        out += "Register: " + reading.registerPath + " cannot be opened (" + reading.openError +
               "), so every lookup fails.\n";
        return out;
    }
    out += "Register: " + reading.registerPath + ", " + std::to_string(reading.fileSize) + " bytes\n";
    const LineMap lines(reading.text);
    if (reading.cut) {
        out += "It is longer than " + std::to_string(registerTextLimit) + " bytes: the lookup reads only the first " +
               std::to_string(registerTextLimit) + ", up to " +
               describePosition(lines.at(reading.text.size())) + ", and never sees the rest.\n";
    }
    if (reading.nulOffset) {
        out += "A NUL byte at offset " + std::to_string(*reading.nulOffset) + " (" +
               describePosition(lines.at(*reading.nulOffset)) + ") ends the text: the lookup sees nothing after it.\n";
    }
    if (!reading.valid) {
        out += "It is not a valid document: " + reading.errorText + ".\n";
        // An optional without a value is not equal to true, so "unknown" and "also invalid" both
        // take the general branch.
        if (reading.wholeFileValid == true) {
            out += "The whole file would be valid: the cut after byte " + std::to_string(registerTextLimit) +
                   " leaves elements open, so every lookup fails whatever entries stand before it.\n";
        } else {
            out += describeTopLevelElements(reading);
            out += "Every lookup fails.\n";
        }
        return out;
    }
    out += "Root element: " + reading.rootName + " (" + describePosition(reading.rootPosition) + ")";
    if (reading.rootName == entryElement) {
        out += "; a root named Plugin is not an entry itself, only its Plugin children are";
    }
    out += "\n";
    if (reading.entries.empty()) {
        out += "No entries: the root has no Plugin child, so every lookup fails.\n";
    } else {
        out += std::to_string(reading.entries.size()) + (reading.entries.size() == 1 ? " entry" : " entries") +
               ", the Plugin children of the root in document order:\n";
    }
    for (std::size_t ordinal = 1; ordinal <= reading.entries.size(); ++ordinal) {
        const RegisterEntry& entry = reading.entries[ordinal - 1];
        out += "  " + describeEntryName(reading, ordinal) + "\n";
        out += "    " + describeNumber(entry) + "\n";
        // The search stops at the first earlier entry with this number, which is the one the
        // lookup uses: with three equal entries, both the second and the third point to the first.
        // The test of entry.number is needed because two empty optionals compare equal, and
        // entries without a usable Num would otherwise pass for duplicates.
        for (std::size_t earlier = 1; earlier < ordinal; ++earlier) {
            if (entry.number && reading.entries[earlier - 1].number == entry.number) {
                out += "    the same Num as " + describeEntryName(reading, earlier) +
                       ", which is the one used: this entry is never looked at\n";
                break;
            }
        }
        if (entry.modulePathText) {
            out += "    FullPath " + quoted(*entry.modulePathText) + " -> module " + entry.modulePath + "\n";
        } else {
            out += "    FullPath: none, so a lookup that comes to this entry fails\n";
        }
        if (entry.runModes.empty()) {
            out += "    RunMode: none\n";
        }
        for (const RunModeChild& mode : entry.runModes) {
            out += "    " + describeRunMode(mode);
            // Position is tested before spelling, so a misspelled RunMode in front of FullPath
            // gets only the first remark.
            if (mode.beforeModulePath) {
                out += ": stands before FullPath, never seen";
            } else if (!runsInProcess(mode.text)) {
                out += ": neither \"InProcess\" nor \"OutProcess\", always passed over";
            }
            out += "\n";
        }
    }
    for (const TextPosition& stray : reading.strayPluginElements) {
        out += "The Plugin element at " + describePosition(stray) + " is not a child of the root: not an entry.\n";
    }
    return out;
}

// Expects a choice made by chooseLaunch for the same reading, number and selector; the arguments
// are printed as given and not compared with it.
std::string describeChoice(const RegisterReading& reading, int pluginNumber, int selector,
                           const LaunchChoice& choice) {
    std::string out = "Plugin " + std::to_string(pluginNumber) + ", selector " + describeSelector(selector) + ": ";
    if (!choice.accepted) {
        out += "not started\n";
    } else {
        out += choice.inProcess ? "starts in-process\n" : "starts out of process\n";
    }
    for (const std::string& reason : choice.reasons) {
        out += "  - " + reason + "\n";
    }
    // By now accepted, the mode and the path follow the library, so the first and last lines tell
    // its decision while the reasons above still tell the explanation's own steps.
    if (!choice.disagreement.empty()) {
        out += "  ! This explanation disagrees with the library: " + choice.disagreement + ".\n";
    }
    if (!choice.accepted) {
        out += "runPlugin logs that the register lookup failed and returns false.\n";
    } else if (choice.inProcess) {
        out += "runPlugin loads " + choice.modulePath +
               " into the calling process, calls its createPlugintInstance, then setParameter (unless the "
               "parameter is 0), init and run.\n";
    } else {
        // The new process is given the plugin number but no module path, so the text names the
        // program in the install directory instead of choice.modulePath.
        out += "runPlugin starts " + reading.installDirectory + "\\VexaRunTime.exe " + std::to_string(pluginNumber) +
               " hidden and waits for its 4-byte result on \\\\.\\Pipe\\resultpipe.\n";
    }
    return out;
}

}  // namespace vexa::host

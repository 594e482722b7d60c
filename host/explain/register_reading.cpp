// Reading the register as the lookup reads it, and noting where each part
// of it stands.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "host/explain/disk_file.h"
#include "host/explain/register_explanation.h"
#include "host/explain/register_wording.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "xml/xml_document.h"

namespace vexa::host {

namespace {

using namespace detail;
using namespace register_format;

// Only to tell whether the cut is what spoils a register; a file beyond this
// is not parsed whole.
constexpr std::size_t WholeFileParseLimit = 16u << 20;

// Positions of a text, by the offsets of its line starts.
class LineMap {
public:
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
        // Line start 0 lies beyond no offset, so `next` is never begin() and stepping back one is
        // valid.
        const std::size_t lineStart = *(next - 1);
        return TextPosition{static_cast<int>(next - lineStarts_.begin()), static_cast<int>(offset - lineStart + 1)};
    }

private:
    std::vector<std::size_t> lineStarts_;
};

// Every "offset N" of a reader message gets its line and column after it.
std::string annotateOffsets(const std::string& message, const LineMap& lines) {
    static const std::string Marker = "offset ";
    std::string annotated;
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = message.find(Marker, from);
        if (found == std::string::npos) {
            break;
        }
        std::size_t end = found + Marker.size();
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) {
            ++end;
        }
        annotated.append(message, from, end - from);
        // A marker with no digits after it is copied as it stands, without a position.
        if (end > found + Marker.size()) {
            const auto offset = std::strtoull(message.c_str() + found + Marker.size(), nullptr, 10);
            annotated += " (" + describePosition(lines.at(static_cast<std::size_t>(offset))) + ")";
        }
        // The search goes on in the original message behind the digits, so the inserted positions
        // are never searched and each round moves forward.
        from = end;
    }
    annotated.append(message, from, std::string::npos);
    return annotated;
}

// A register saved as UTF-16 has a NUL in its first two bytes (its byte
// order mark, or the high byte of "<"), which ends the text there.
std::string utf16Form(const std::string& bytes) {
    if (bytes.size() < 2) {
        return {};
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // "<" saved as 3C 00 is taken for little-endian, and 00 3C below for big-endian. Two NULs fit
    // neither test and give the empty result.
    if ((first == 0xFF && second == 0xFE) || (first != 0 && second == 0)) {
        return "UTF-16LE";
    }
    if ((first == 0xFE && second == 0xFF) || (first == 0 && second != 0)) {
        return "UTF-16BE";
    }
    return {};
}

// The file as the lookup reads it, and whether it is longer. Reads stop at
// WholeFileParseLimit whatever the file claims, so that a file that grows
// while it is read costs no more.
void readRegisterFile(RegisterReading& reading, std::string& wholeFile) {
    const DiskFile opened = openDiskFile(reading.registerPath);
    // On failure `opened` stays false and `wholeFile` empty, and readRegister returns before it
    // looks at either text.
    if (!opened.file) {
        reading.refusal = opened.refusal;
        reading.openError = opened.openError;
        return;
    }
    reading.opened = true;
    reading.fileSize = opened.size;
    char chunk[4096];
    while (wholeFile.size() < WholeFileParseLimit) {
        // The last chunk is shortened so that `wholeFile` never grows past the limit.
        const std::size_t wanted = std::min(sizeof chunk, WholeFileParseLimit - wholeFile.size());
        const std::size_t count = std::fread(chunk, 1, wanted, opened.file.get());
        // fread returns 0 at the end of the file and on a read error alike; either way what was
        // read so far is used.
        if (count == 0) {
            break;
        }
        wholeFile.append(chunk, count);
    }
    // A file that grew after it was opened can yield more bytes than the size taken then. The
    // larger figure keeps `cut` true to what was read.
    reading.fileSize = std::max<std::uint64_t>(reading.fileSize, wholeFile.size());
    // A file of exactly RegisterTextLimit bytes is not cut; one byte more is.
    reading.cut = reading.fileSize > RegisterTextLimit;
    reading.text = wholeFile.substr(0, RegisterTextLimit);
    // Must come before the resize below, which drops the NUL that utf16Form may need to see: 3C 00
    // would shrink to a single byte and no longer be recognized.
    reading.utf16 = utf16Form(reading.text);
    const std::size_t nul = reading.text.find('\0');
    if (nul != std::string::npos) {
        reading.nulOffset = nul;
        // The parser gets the text as a C string and would stop at the NUL anyway. Dropping the
        // rest here keeps the text, its end position and the parse in agreement.
        reading.text.resize(nul);
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has. The casts keep bytes above 0x7F from reaching tolower as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name that only letter case keeps from being `wanted`.
bool isNearMiss(std::string_view name, std::string_view wanted) {
    // For "Plugin", the name "plugin" is a near miss, while "Plugin" itself and "Plugins" are not.
    return name != wanted && equalsIgnoringCase(name, wanted);
}

// The children of `parent` that only letter case keeps from being one of
// `wanted`: the name as written and where.
std::vector<std::pair<std::string, TextPosition>> nearMissChildren(const xml::XmlDocument& document,
                                                                   xml::ElementIndex parent, const LineMap& lines,
                                                                   std::initializer_list<std::string_view> wanted) {
    std::vector<std::pair<std::string, TextPosition>> nearMisses;
    // Record 0 stands for the document and not for an element, so index 0 can mark the end of a
    // sibling list.
    for (xml::ElementIndex child = document.record(parent).firstChild; child != 0;
         child = document.record(child).nextSibling) {
        const std::string_view name = document.tagName(child);
        if (std::any_of(wanted.begin(), wanted.end(), [name](std::string_view w) { return isNearMiss(name, w); })) {
            nearMisses.emplace_back(std::string(name),
                                    lines.at(static_cast<std::size_t>(document.record(child).startOffset)));
        }
    }
    return nearMisses;
}

// Expects the document's cursor on the entry, as findChildElement leaves it. enterElement and
// leaveElement must stay paired, since the loop in readEntries searches on from this entry for the
// next one.
RegisterEntry readEntry(xml::XmlDocument& document, const std::string& installDirectory, const LineMap& lines) {
    RegisterEntry entry;
    const xml::ElementIndex entryElement = document.childIndex();
    entry.offset = document.record(entryElement).startOffset;
    entry.position = lines.at(static_cast<std::size_t>(entry.offset));
    entry.nearMissChildren =
        nearMissChildren(document, entryElement, lines, {NumberElement, ModulePathElement, RunModeElement});
    document.enterElement();

    int number = 0;
    const bool numberRead = PluginRegister::readChildInt(&document, NumberElement, number);
    // A Num can be present and still give no int, so its text is kept whether or not the number
    // was read. That lets describeNumber tell a Num out of range from a missing one.
    if (document.childIndex() != 0) {
        entry.numberText = document.childText();
        if (numberRead) {
            entry.number = number;
        }
    }

    std::string modulePathText;
    std::int32_t modulePathOffset = 0;
    if (PluginRegister::readChildString(&document, ModulePathElement, modulePathText)) {
        entry.modulePathText = modulePathText;
        entry.modulePath = resolveModulePath(installDirectory, modulePathText);
        // Taken while the cursor still stands on FullPath; the rewind below moves it away.
        modulePathOffset = document.record(document.childIndex()).startOffset;
    }

    // Starts again from the first child so that RunMode elements ahead of FullPath are listed too,
    // and marked instead of silently left out.
    document.rewindChildren();
    while (document.findChildElement(RunModeElement)) {
        const std::int32_t offset = document.record(document.childIndex()).startOffset;
        RunModeChild mode;
        mode.text = document.childText();
        mode.position = lines.at(static_cast<std::size_t>(offset));
        mode.offset = offset;
        // With FullPath at offset 70, a RunMode at 40 is marked and one at 90 is not. In an entry
        // without FullPath none is marked.
        mode.beforeModulePath = entry.modulePathText.has_value() && offset < modulePathOffset;
        entry.runModes.push_back(std::move(mode));
    }
    document.leaveElement();
    return entry;
}

// Called for a valid document only: it takes the root from record 0 without checking that there is
// one.
void readEntries(xml::XmlDocument& document, RegisterReading& reading, const LineMap& lines) {
    const xml::ElementIndex root = document.record(0).firstChild;
    reading.rootName = std::string(document.tagName(root));
    reading.rootPosition = lines.at(static_cast<std::size_t>(document.record(root).startOffset));

    if (document.findChildElement(EntryElement)) {
        do {
            reading.entries.push_back(readEntry(document, reading.installDirectory, lines));
        } while (document.findChildElement(EntryElement));
    }
    // Goes through the records at every depth, from 1 because 0 is the document. The root is left
    // out, so a root that is itself named Plugin does not count as stray.
    for (xml::ElementIndex element = 1; element < document.recordCount(); ++element) {
        const xml::ElementRecord& record = document.record(element);
        if (element != root && record.parentElement != root && document.tagName(element) == EntryElement) {
            reading.strayPluginElements.push_back(lines.at(static_cast<std::size_t>(record.startOffset)));
        }
    }
    reading.nearMissEntries = nearMissChildren(document, root, lines, {EntryElement});
}

// Only where an element never closed is why the reader sees a second
// top-level element: its own message then names the consequence alone.
void readUnclosedElements(const xml::XmlDocument& document, RegisterReading& reading, const LineMap& lines) {
    const xml::ElementIndex first = document.record(0).firstChild;
    // Does nothing when there is no element, when the first top-level element has no sibling, or
    // when that element has an end tag of its own. In these cases an unclosed element does not
    // explain a second top-level one.
    if (first == 0 || document.record(first).nextSibling == 0 ||
        !document.record(first).hasFlag(xml::ElementRecord::implicitEndFlag)) {
        return;
    }
    for (xml::ElementIndex element = 1; element < document.recordCount(); ++element) {
        const xml::ElementRecord& record = document.record(element);
        if (record.hasFlag(xml::ElementRecord::implicitEndFlag)) {
            reading.unclosedElements.emplace_back(std::string(document.tagName(element)),
                                                  lines.at(static_cast<std::size_t>(record.startOffset)));
        }
    }
}

// "Root element has sibling" names no place; the list of top-level elements does.
void readTopLevelElements(const xml::XmlDocument& document, RegisterReading& reading, const LineMap& lines) {
    for (xml::ElementIndex element = document.record(0).firstChild; element != 0;
         element = document.record(element).nextSibling) {
        reading.topLevelElements.emplace_back(std::string(document.tagName(element)),
                                              lines.at(static_cast<std::size_t>(document.record(element).startOffset)));
    }
    // A single top-level element explains no sibling error, so the list is kept only from two
    // elements on.
    if (reading.topLevelElements.size() < 2) {
        reading.topLevelElements.clear();
    }
}

}  // namespace

// Reads the file once, then parses its text. The result is filled in stages: a register that was
// not opened leaves all but the paths and the failure at their defaults, an invalid one gets error
// details but no entries, and a valid one gets entries and no error details.
RegisterReading readRegister(const std::string& installDirectory) {
    RegisterReading reading;
    reading.installDirectory = installDirectory;
    reading.registerPath = installPath(installDirectory, PluginRegister::RegisterFileName);
    std::string wholeFile;
    readRegisterFile(reading, wholeFile);
    if (!reading.opened) {
        return reading;
    }
    // Built from the text after the limit and the NUL have shortened it, so positions refer to the
    // bytes that are parsed. `nulOffset` then equals the text's size, and both positions below are
    // the same place.
    const LineMap lines(reading.text);
    reading.textEnd = lines.at(reading.text.size());
    if (reading.nulOffset) {
        reading.nulPosition = lines.at(*reading.nulOffset);
    }
    xml::XmlDocument document;
    reading.valid = document.parseText(reading.text.c_str());
    if (!reading.valid) {
        reading.errorText = annotateOffsets(document.errorText(), lines);
        // The records made before the parse failed are still there to walk, and these two calls
        // draw on them.
        readTopLevelElements(document, reading, lines);
        readUnclosedElements(document, reading, lines);
        // The whole file is parsed only when all of it was read, not just its first
        // WholeFileParseLimit bytes, and when it holds no NUL, at which the parse would stop.
        // Otherwise the answer would concern only a part, and `wholeFileValid` stays empty.
        if (reading.cut && wholeFile.size() == reading.fileSize && wholeFile.find('\0') == std::string::npos) {
            xml::XmlDocument whole;
            reading.wholeFileValid = whole.parseText(wholeFile.c_str());
        }
        return reading;
    }
    readEntries(document, reading, lines);
    return reading;
}

}  // namespace vexa::host

/*
 * Turns positions, elements, entries and run modes of a register reading into short English
 * phrases that the listing and the reasons can share. The functions keep no state and build on
 * each other: describePosition supplies the place in the longer phrases, and quoted makes register
 * text fit on one line. describeNumber takes the number already read and goes through the Num text
 * again only to choose its wording.
 */
#include "host/explain/register_wording.h"

#include <cctype>
#include <cstdio>

namespace vexa::host::detail {

std::string describePosition(TextPosition position) {
    return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

std::string describeElements(const std::vector<std::pair<std::string, TextPosition>>& elements, std::size_t shown) {
    std::string out;
    for (std::size_t index = 0; index < elements.size() && index < shown; ++index) {
        out += (index == 0 ? "" : ", ") + std::string("<") + elements[index].first + "> (" +
               describePosition(elements[index].second) + ")";
    }
    // Five elements with `shown` 3 end in " and 2 more".
    if (elements.size() > shown) {
        out += " and " + std::to_string(elements.size() - shown) + " more";
    }
    return out;
}

std::string quoted(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // An escape such as \x1B takes four characters and the terminating NUL, so eight bytes
            // are enough.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::string shownPath(const std::string& path) {
    const bool blankAtAnEnd = !path.empty() && (std::isspace(static_cast<unsigned char>(path.front())) ||
                                                std::isspace(static_cast<unsigned char>(path.back())));
    return blankAtAnEnd ? quoted(path) : path;
}

std::string describeEntryName(const RegisterReading& reading, std::size_t ordinal) {
    // `ordinal` must lie between 1 and the number of entries; it is not checked here.
    return "entry " + std::to_string(ordinal) + " (" + describePosition(reading.entries[ordinal - 1].position) + ")";
}

std::string describeRunMode(const RunModeChild& mode) {
    return "RunMode " + quoted(mode.text) + " (" + describePosition(mode.position) + ")";
}

std::string describeNumber(const RegisterEntry& entry) {
    if (!entry.numberText) {
        return "Num: none, so the entry never matches, not even plugin 0";
    }
    const std::string shown = "Num " + quoted(*entry.numberText);
    if (!entry.number) {
        return shown + " lies beyond the int range and matches no plugin number";
    }
    // Follows atoi's own steps: blanks, one optional sign, then digits. In " 12a" the digits start
    // at 1 and end at 3, short of the size 4, so the text is said to count as 12 by its leading
    // digits.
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
    if (at == digits) {
        return shown + " has no leading digits and counts as 0";
    }
    // Anything after the digits leads here, even a blank: "12 " is worded like "12a". Leading
    // blanks and a sign are not remarked on.
    if (at < text.size()) {
        return shown + " counts as " + std::to_string(*entry.number) + ", by its leading digits";
    }
    return shown + " = " + std::to_string(*entry.number);
}

}  // namespace vexa::host::detail

#include "support/register_text.h"

namespace vexa::support {

// The name is used for both ends unchecked, and an empty text still gives an opening and a closing
// tag.
std::string tag(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
}

std::string num(const std::string& text) {
    return tag("Num", text);
}

std::string fullPath(const std::string& text) {
    return tag("FullPath", text);
}

std::string runMode(const std::string& text) {
    return tag("RunMode", text);
}

std::string plugin(const std::string& children) {
    return "  <Plugin>" + children + "</Plugin>\n";
}

// Each mode becomes its own RunMode element, in the order given; an empty list leaves the element
// out altogether.
std::string entry(const std::string& number, const std::string& path, const std::vector<std::string>& modes) {
    std::string children = num(number) + fullPath(path);
    for (const std::string& mode : modes) {
        children += runMode(mode);
    }
    return plugin(children);
}

// The body follows its own line break and must bring its last one, as plugin does. The declared
// encoding is only text: no bytes are converted to it.
std::string registerOf(const std::string& body, const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<" + root + ">\n" + body + "</" + root + ">\n";
}

// No entries give an empty root element; duplicate numbers are kept as separate entries.
std::string registerDocument(const std::vector<RegisterEntry>& entries) {
    std::string body;
    for (const RegisterEntry& each : entries) {
        body += entry(std::to_string(each.number), each.fullPath, each.runModes);
    }
    return registerOf(body);
}

}  // namespace vexa::support

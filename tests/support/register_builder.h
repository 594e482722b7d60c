// Portable standard C++: this file includes no Windows header.
//
// Register builders for tests. Texts are written into the XML as they stand,
// so a case can put markup, references or odd bytes into them.
#pragma once

#include <string>
#include <vector>

namespace vexa::test {

inline std::string tag(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
}
inline std::string num(const std::string& text) { return tag("Num", text); }
inline std::string fullPath(const std::string& text) { return tag("FullPath", text); }
inline std::string runMode(const std::string& text) { return tag("RunMode", text); }
inline std::string plugin(const std::string& children) { return "  <Plugin>" + children + "</Plugin>\n"; }

inline std::string entry(const std::string& number, const std::string& path,
                         const std::vector<const char*>& modes = {"InProcess"}) {
    std::string children = num(number) + fullPath(path);
    for (const char* m : modes) children += runMode(m);
    return plugin(children);
}

inline std::string registerOf(const std::string& body, const std::string& root = "PluginsRegisterList") {
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<" + root + ">\n" + body + "</" + root + ">\n";
}

}  // namespace vexa::test

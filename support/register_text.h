// Register texts for tests and benchmarks. Texts are written into the XML as
// they stand, so a case can put markup, references or odd bytes into them.
#pragma once

#include <string>
#include <vector>

namespace vexa::support {

std::string tag(const std::string& name, const std::string& text);
std::string num(const std::string& text);
std::string fullPath(const std::string& text);
std::string runMode(const std::string& text);
// One entry on one line, so that many entries stay within what the lookup reads.
std::string plugin(const std::string& children);

std::string entry(const std::string& number, const std::string& path,
                  const std::vector<std::string>& modes = {"InProcess"});

// The declaration, the root element around `body`, and nothing else.
std::string registerOf(const std::string& body, const std::string& root = "PluginsRegisterList");

// One `Plugin` entry of a register file.
struct RegisterEntry {
    int number;
    std::string fullPath;
    std::vector<std::string> runModes;
};

// A register holding the entries in order.
std::string registerDocument(const std::vector<RegisterEntry>& entries);

}  // namespace vexa::support

// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/benchmark_register.h"

#include "launcher/register_format.h"

#include <vector>

namespace vexa::benchmark {

namespace {

using namespace register_format;

// The lookup does not look at the root's name; this is the one installs use.
constexpr const char* rootElement = "PluginsRegisterList";
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
constexpr const char* lineEnd = "\r\n";

struct Entry {
    int number;
    std::string fullPath;
    std::vector<const char*> runModes;
};

void appendElement(std::string& text, const char* indent, const char* name, const std::string& content,
                   const char* ending = lineEnd) {
    text.append(indent).append("<").append(name).append(">");
    text.append(content);
    text.append("</").append(name).append(">").append(ending);
}

void appendEntry(std::string& text, const Entry& entry) {
    constexpr const char* entryIndent = "    ";
    constexpr const char* childIndent = "        ";
    text.append(entryIndent).append("<").append(entryElement).append(">").append(lineEnd);
    appendElement(text, childIndent, numberElement, std::to_string(entry.number));
    appendElement(text, childIndent, modulePathElement, entry.fullPath);
    for (const char* mode : entry.runModes) {
        appendElement(text, childIndent, runModeElement, mode);
    }
    text.append(entryIndent).append("</").append(entryElement).append(">").append(lineEnd);
}

// The benchmark entry is not the first, so that the lookup walks past
// others as it does in an install. The other entries name modules that are
// never loaded: only their text is read.
std::vector<Entry> registerEntries(const std::string& benchmarkModulePath) {
    return {
        {1, "Plugins\\ReportPlugin.dll", {outProcessMode}},
        {2, "Plugins\\ExportPlugin.dll", {inProcessMode}},
        {3, "Plugins\\ImportPlugin.dll", {outProcessMode, inProcessMode}},
        {benchmarkPluginNumber, benchmarkModulePath, {inProcessMode}},
        {5, "Plugins\\ToolsPlugin.dll", {inProcessMode, outProcessMode}},
    };
}

// One line per entry, so that 60 entries stay within what the lookup reads.
void appendCompactEntry(std::string& text, const Entry& entry) {
    text.append("<").append(entryElement).append(">");
    appendElement(text, "", numberElement, std::to_string(entry.number), "");
    appendElement(text, "", modulePathElement, entry.fullPath, "");
    for (const char* mode : entry.runModes) {
        appendElement(text, "", runModeElement, mode, "");
    }
    text.append("</").append(entryElement).append(">").append(lineEnd);
}

using AppendEntry = void (*)(std::string& text, const Entry& entry);

BenchmarkRegister registerOf(const std::vector<Entry>& entries, AppendEntry appendEntry) {
    BenchmarkRegister result;
    std::string& text = result.text;
    text.append(declaration).append(lineEnd);
    text.append("<").append(rootElement).append(">").append(lineEnd);
    for (const Entry& entry : entries) {
        appendEntry(text, entry);
        ++result.entryCount;
        if (entry.number == benchmarkPluginNumber && result.benchmarkEntryPosition == 0) {
            result.benchmarkEntryPosition = result.entryCount;
        }
    }
    text.append("</").append(rootElement).append(">").append(lineEnd);
    return result;
}

}  // namespace

BenchmarkRegister benchmarkRegister(const std::string& benchmarkModulePath) {
    return registerOf(registerEntries(benchmarkModulePath), appendEntry);
}

BenchmarkRegister numberedRegister(int entries) {
    std::vector<Entry> numbered;
    for (int number = 1; number <= entries; ++number) {
        numbered.push_back({number, "Plugins\\Plugin" + std::to_string(number) + ".dll", {inProcessMode}});
    }
    return registerOf(numbered, appendCompactEntry);
}

}  // namespace vexa::benchmark

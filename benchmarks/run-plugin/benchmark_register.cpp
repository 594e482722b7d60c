// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/benchmark_register.h"

#include "launcher/register_format.h"
#include "support/register_text.h"

#include <vector>

namespace vexa::benchmark {

namespace {

using namespace register_format;
using support::RegisterEntry;

BenchmarkRegister registerOf(const std::vector<RegisterEntry>& entries) {
    BenchmarkRegister result;
    result.text = support::registerDocument(entries);
    result.entryCount = entries.size();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].number == BenchmarkPluginNumber) {
            result.benchmarkEntryPosition = index + 1;
            break;
        }
    }
    return result;
}

}  // namespace

// The benchmark entry is not the first, so that the lookup walks past
// others as it does in an install. The other entries name modules that are
// never loaded: only their text is read.
BenchmarkRegister benchmarkRegister(const std::string& benchmarkModulePath) {
    return registerOf({
        {1, "Plugins\\ReportPlugin.dll", {OutProcessMode}},
        {2, "Plugins\\ExportPlugin.dll", {InProcessMode}},
        {3, "Plugins\\ImportPlugin.dll", {OutProcessMode, InProcessMode}},
        {BenchmarkPluginNumber, benchmarkModulePath, {InProcessMode}},
        {5, "Plugins\\ToolsPlugin.dll", {InProcessMode, OutProcessMode}},
    });
}

BenchmarkRegister numberedRegister(int entries) {
    std::vector<RegisterEntry> numbered;
    for (int number = 1; number <= entries; ++number) {
        numbered.push_back({number, "Plugins\\Plugin" + std::to_string(number) + ".dll", {InProcessMode}});
    }
    return registerOf(numbered);
}

}  // namespace vexa::benchmark

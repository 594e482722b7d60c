// What the module checks of explain cost on module files shaped to cost much
// per byte, against a valid DLL of the same size: the time per MB and the
// peak heap per byte of the file, of checkInProcessFiles on a file held in
// memory, so that the file system's time is out of the figures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/benchmark_list.h"
#include "benchmarks/xml-parse/allocation_meter.h"
#include "host/modules/launch_files.h"
#include "host/modules/pe_image.h"
#include "tests/host/modules/pe_image_builder.h"

namespace vexa::bench {
namespace {

using namespace host::test_images;

constexpr const char* ModulePath = "C:\\Install\\Plugins\\P.dll";
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;
constexpr std::size_t DescriptorSize = 20;

const std::vector<double> ShapeMegabytes = {1, 4, 16};
const std::vector<double> QuickMegabytes = {1, 4};

constexpr Plan FullPlan{11, 100, 0.5, 0.02};
constexpr Plan QuickPlan{3, 10, 0.1, 0.02};

BuiltImage plugin() {
    Layout layout;
    layout.exports = {"createPlugintInstance"};
    layout.imports = {"KERNEL32.dll"};
    return buildImage(layout);
}

// The section grows to hold what was appended to the file.
void coverTheFile(BuiltImage& image) {
    const auto size = static_cast<std::uint32_t>(image.bytes.size() - image.sectionOffset);
    put32(image.bytes, image.sectionHeader + 8, size);
    put32(image.bytes, image.sectionHeader + 16, size);
}

std::uint32_t rvaOf(const BuiltImage& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image.sectionAddress + offset - image.sectionOffset);
}

std::string validDll(std::size_t size) {
    BuiltImage image = plugin();
    image.bytes.resize(std::max(size, image.bytes.size()), '\0');
    coverTheFile(image);
    return image.bytes;
}

// Every name of the export table is the one empty name at the end.
std::string emptyExportNames(std::size_t size) {
    BuiltImage image = plugin();
    const std::size_t array = image.bytes.size();
    const std::size_t count = (size - array - 1) / 4;
    const std::size_t empty = array + 4 * count;
    image.bytes.resize(empty + 1, '\0');
    for (std::size_t index = 0; index < count; ++index) {
        put32(image.bytes, array + 4 * index, rvaOf(image, empty));
    }
    put32(image.bytes, image.exportTable + 24, static_cast<std::uint32_t>(count));
    put32(image.bytes, image.exportTable + 32, rvaOf(image, array));
    coverTheFile(image);
    return image.bytes;
}

// Import descriptors up to the end, each naming the DLL that `name` gives it.
std::string importsNaming(std::size_t size, const std::function<std::string(std::size_t)>& name,
                          std::size_t namesBytes) {
    BuiltImage image = plugin();
    const std::size_t table = image.bytes.size();
    const std::size_t count = (size - table - namesBytes) / DescriptorSize - 1;
    std::size_t names = table + DescriptorSize * (count + 1);
    image.bytes.resize(names, '\0');
    std::map<std::string, std::uint32_t> written;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string dll = name(index);
        auto found = written.find(dll);
        if (found == written.end()) {
            found = written.emplace(dll, rvaOf(image, image.bytes.size())).first;
            image.bytes += dll;
            image.bytes += '\0';
        }
        put32(image.bytes, table + DescriptorSize * index + 12, found->second);
    }
    put32(image.bytes, image.optionalHeader + 120, rvaOf(image, table));
    coverTheFile(image);
    return image.bytes;
}

std::string importsOfOneDll(std::size_t size) {
    return importsNaming(
        size, [](std::size_t) { return std::string("helper.dll"); }, 16);
}

// Each descriptor names a DLL of its own, which is nowhere.
std::string importsOfDistinctDlls(std::size_t size) {
    // A descriptor and its name of at most 8 bytes and a NUL.
    const std::size_t count = size / (DescriptorSize + 9);
    return importsNaming(
        size, [](std::size_t index) { return std::to_string(index) + ".dll"; }, 9 * count);
}

struct Shape {
    const char* name;
    std::string (*make)(std::size_t size);
};

const std::vector<Shape> Shapes = {
    {"a valid DLL, its section padded", validDll},
    {"every export name the same empty name", emptyExportNames},
    {"every import descriptor naming one DLL", importsOfOneDll},
    {"every import descriptor naming a DLL of its own", importsOfDistinctDlls},
};

host::LaunchSetting setting() {
    host::LaunchSetting setting;
    setting.libraryMachine = host::pe_machine::Amd64;
    setting.hostFolder = "C:\\Host";
    setting.systemFolder = "C:\\Windows\\System32";
    setting.knownDlls = {"kernel32.dll"};
    setting.ansiCodePage = 1252;
    return setting;
}

// The check as explain makes it, the file read whole into a string of its own.
bool check(const std::string& bytes) {
    const host::FileAccess access{[&bytes](const std::string&) { return std::optional<std::string>(bytes); },
                                  [](const std::string&) { return false; }};
    return !host::checkInProcessFiles(ModulePath, setting(), access).findings.empty();
}

double peakHeapPerByte(const std::string& bytes) {
    startAllocationMeter();
    check(bytes);
    stopAllocationMeter();
    return static_cast<double>(meteredPeakBytes()) / static_cast<double>(bytes.size());
}

}  // namespace

Section peShapesBenchmark(const Options& options) {
    const Plan& plan = options.quick ? QuickPlan : FullPlan;
    const std::vector<double>& sizes = options.quick ? QuickMegabytes : ShapeMegabytes;
    std::vector<std::vector<std::string>> files;
    std::vector<Contender> contenders;
    for (const Shape& shape : Shapes) {
        progress(std::string("  ") + shape.name);
        files.emplace_back();
        for (double megabytes : sizes) {
            files.back().push_back(shape.make(static_cast<std::size_t>(megabytes * BytesPerMegabyte)));
        }
    }
    for (const auto& shapeFiles : files) {
        for (const std::string& bytes : shapeFiles) {
            contenders.push_back({"", [&bytes] { return check(bytes); }, nullptr, nullptr});
        }
    }
    const std::vector<Figures> figures = timeAgainstEachOther(contenders, plan);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t shape = 0; shape < Shapes.size(); ++shape) {
        std::vector<std::string> row = {Shapes[shape].name};
        double worstRatio = 0;
        double worstHeap = 0;
        for (std::size_t size = 0; size < sizes.size(); ++size) {
            const Figures& mine = figures[shape * sizes.size() + size];
            const Figures& valid = figures[size];
            row.push_back(mine.measured ? fixed(mine.medianSeconds * 1000 / sizes[size], 3) : NotMeasured);
            worstRatio = std::max(worstRatio, mine.medianSeconds / valid.medianSeconds);
            worstHeap = std::max(worstHeap, peakHeapPerByte(files[shape][size]));
        }
        row.push_back(fixed(worstRatio, 1));
        row.push_back(fixed(worstHeap, 2));
        rows.push_back(row);
    }
    std::vector<std::string> headings = {"module file"};
    for (double megabytes : sizes) {
        headings.push_back(fixed(megabytes, 0) + " MB, ms/MB");
    }
    headings.insert(headings.end(), {"worst / valid DLL", "peak heap / file byte"});
    Section section;
    section.markdown =
        "# Module files of hostile shapes (native)\n\n"
        "Milliseconds per MB of the module checks of `explain` in process (`checkInProcessFiles`, the file held in "
        "memory and handed over as a copy, as a read gives it) on files shaped to cost much per byte, against a "
        "valid DLL of the same size whose section is padded; \"worst / valid DLL\" is the largest ratio over the "
        "sizes, and the peak heap per byte of the file is the largest over the sizes, the copy of the file "
        "included. Timing: " +
        describe(plan) + (options.quick ? " (quick: not for quoting)" : "") + ".\n\n" + table(headings, rows);
    return section;
}

}  // namespace vexa::bench

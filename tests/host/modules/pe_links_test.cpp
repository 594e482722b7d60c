// Reading how a module links to others: the functions it asks of each DLL,
// its delay imports and its forwarded exports, from images made here by
// hand, whole and then broken one field at a time.
#include "host/modules/pe_image.h"

#include "tests/host/modules/pe_links_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

using namespace test_images;

std::string describe(const std::vector<PeImportedFunctions>& tables) {
    std::string text;
    for (const PeImportedFunctions& table : tables) {
        text += table.module + ":";
        for (const std::string& name : table.names) {
            text += " " + name;
        }
        for (const std::uint32_t ordinal : table.ordinals) {
            text += " #" + std::to_string(ordinal);
        }
        text += "\n";
    }
    return text;
}

std::uint32_t read32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = 4; index > 0; --index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index - 1]);
    }
    return value;
}

// The file offset of an RVA of the image's one section.
std::size_t offsetOf(const LinkedImage& image, std::uint32_t rva) {
    return rva - image.sectionAddress + image.sectionOffset;
}

LinkedLayout plugin(bool pe32Plus) {
    LinkedLayout layout;
    layout.pe32Plus = pe32Plus;
    layout.machine = pe32Plus ? pe_machine::Amd64 : pe_machine::I386;
    layout.exports = {{"createPlugintInstance", "Other.realFactory"}, {"own", ""}, {"byOrdinal", "Other.#7"}};
    layout.ordinalBase = 5;
    layout.imports = {{"KERNEL32.dll", {"GetLastError", "LoadLibraryA"}, {}}, {"helper.dll", {"help"}, {3, 65535}}};
    layout.delayImports = {{"late.dll", {"lateCall"}, {2}}, {"later.dll", {}, {}}};
    return layout;
}

TEST(PeLinks, AWholeImageGivesItsFunctionsDelayImportsAndForwarders) {
    for (const bool pe32Plus : {true, false}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        const LinkedLayout layout = plugin(pe32Plus);
        const PeImage image = readPeImage(buildLinkedImage(layout).bytes);
        EXPECT_EQ(image.problem, "");
        EXPECT_EQ(image.links.problem, "");
        EXPECT_EQ(image.exportNames, (std::vector<std::string>{"createPlugintInstance", "own", "byOrdinal"}));
        EXPECT_EQ(describe(image.links.imports), describe(layout.imports));
        EXPECT_EQ(describe(image.links.delayImports), describe(layout.delayImports));
        ASSERT_EQ(image.links.forwarders.size(), 2U);
        EXPECT_EQ(image.links.forwarders[0].exportName, "createPlugintInstance");
        EXPECT_EQ(image.links.forwarders[0].target, "Other.realFactory");
        EXPECT_EQ(image.links.forwarders[1].target, "Other.#7");
        EXPECT_EQ(image.links.ordinalBase, 5U);
        EXPECT_EQ(image.links.ordinalCount, 3U);
    }
}

// An RVA that no section of the hand-made images holds.
constexpr std::uint32_t Outside = 0x00F00000;

struct BrokenLinksCase {
    const char* name;
    std::function<void(LinkedImage&)> breakIt;
    const char* problem;  // a part of the problem named
};

TEST(PeLinks, BrokenTablesStopTheReadingWithTheirReason) {
    const std::vector<BrokenLinksCase> cases = {
        {"an address table beyond the file", [](LinkedImage& i) { put32(i.bytes, i.exportTable + 20, 0x40000000); },
         "its export table lists 1073741824 addresses, more than the file holds"},
        // The RVA and the table's length sum past 32 bits: the sum must not wrap.
        {"an address table whose end wraps",
         [](LinkedImage& i) {
             put32(i.bytes, i.exportTable + 28, 0xFFFFFFF0);
             put32(i.bytes, i.exportTable + 20, 0x10);
         },
         "more than the file holds at RVA 0xFFFFFFF0"},
        {"a forwarder's target outside the file",
         [](LinkedImage& i) {
             // The first address is a forwarder's: it lies inside the export directory.
             put32(i.bytes, i.directories + 4, Outside);
             put32(i.bytes, i.exportTable + 40, Outside - 1);
         },
         "a forwarder's target at RVA"},
        {"an import name table outside the file", [](LinkedImage& i) { put32(i.bytes, i.importTable + 20, Outside); },
         "the import name table of helper.dll lies outside the file"},
        {"a function name outside the file",
         [](LinkedImage& i) { put32(i.bytes, offsetOf(i, read32(i.bytes, i.importTable)), Outside); },
         "an imported function's name at RVA 0xF00002 lies outside the file"},
        {"a delay table of the old form", [](LinkedImage& i) { put32(i.bytes, i.delayTable, 0); },
         "of the old form that holds virtual addresses"},
        {"a delay table outside the file",
         [](LinkedImage& i) { put32(i.bytes, i.directories + DelayDirectoryEntry, Outside); },
         "its delay-import table lies outside the file"},
        {"a delay-loaded DLL's name outside the file",
         [](LinkedImage& i) { put32(i.bytes, i.delayTable + 4, Outside); },
         "a delay-loaded DLL's name at RVA 0xF00000 lies outside the file"},
        {"a delay table that runs to the section's end",
         [](LinkedImage& i) {
             const std::size_t end = i.bytes.size();
             put32(i.bytes, i.directories + DelayDirectoryEntry,
                   i.sectionAddress + static_cast<std::uint32_t>(end - i.sectionOffset - 8));
             i.bytes.replace(end - 8, 8, std::string(8, '\x01'));
         },
         "its delay-import table runs past the end of its section"},
    };
    for (const BrokenLinksCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedImage image = buildLinkedImage(plugin(true));
        c.breakIt(image);
        const PeImage read = readPeImage(image.bytes);
        const std::string& problem = read.problem.empty() ? read.links.problem : read.problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// Descriptors may all point at one long list of thunks, which no linker
// does: reading each list anew would cost the square of the file's size.
TEST(PeLinks, ThunksSharedOverAndOverStopTheReading) {
    LinkedLayout layout = plugin(true);
    PeImportedFunctions shared{"shared.dll", {}, {}};
    for (std::uint32_t ordinal = 1; ordinal <= 20000; ++ordinal) {
        shared.ordinals.push_back(ordinal);
    }
    layout.imports = {shared};
    LinkedImage image = buildLinkedImage(layout);
    const std::uint32_t thunks = read32(image.bytes, image.importTable);
    const std::uint32_t name = read32(image.bytes, image.importTable + 12);
    // Many more descriptors, each naming the same DLL and the same list, in
    // a table laid at the end of the file.
    constexpr std::size_t Copies = 4000;
    std::string table(20 * (Copies + 1), '\0');
    for (std::size_t index = 0; index < Copies; ++index) {
        put32(table, 20 * index + 0, thunks);
        put32(table, 20 * index + 12, name);
    }
    const std::size_t at = image.bytes.size();
    image.bytes += table;
    const std::uint32_t length = static_cast<std::uint32_t>(image.bytes.size() - image.sectionOffset);
    const std::size_t sectionHeader = image.optionalHeader + (layout.pe32Plus ? 112 : 96) + std::size_t{16} * 8;
    put32(image.bytes, sectionHeader + 8, length);
    put32(image.bytes, sectionHeader + 16, length);
    put32(image.bytes, image.directories + 8,
          image.sectionAddress + static_cast<std::uint32_t>(at - image.sectionOffset));
    const PeImage read = readPeImage(image.bytes);
    EXPECT_NE(read.links.problem.find("share their entries over and over"), std::string::npos) << read.links.problem;
    EXPECT_LT(read.links.imports.size(), Copies);
}

}  // namespace
}  // namespace vexa::host

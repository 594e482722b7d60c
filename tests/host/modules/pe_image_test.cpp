// Reading a module file's headers, export and import tables from bytes that
// anyone may have written: images made here by hand, whole and then broken
// one field at a time.
#include "host/modules/pe_image.h"

#include "tests/host/modules/pe_image_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

using namespace test_images;

Layout plugin() {
    Layout layout;
    layout.exports = {"createPlugintInstance", "other"};
    layout.imports = {"KERNEL32.dll", "helper.dll"};
    return layout;
}

TEST(PeImage, AWholeImageGivesItsMachineKindExportsAndImports) {
    for (const bool pe32Plus : {true, false}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        Layout layout = plugin();
        layout.pe32Plus = pe32Plus;
        layout.machine = pe32Plus ? pe_machine::Amd64 : pe_machine::I386;
        const PeImage image = readPeImage(buildImage(layout).bytes);
        EXPECT_TRUE(image.isImage);
        EXPECT_EQ(image.problem, "");
        EXPECT_EQ(image.machine, layout.machine);
        EXPECT_TRUE(image.isDll);
        EXPECT_EQ(image.exportNames, layout.exports);
        EXPECT_EQ(image.importedModules, layout.imports);
    }
}

TEST(PeImage, AnImageWithoutTablesIsWholeAndNamesNothing) {
    Layout layout;
    layout.dll = false;
    const PeImage image = readPeImage(buildImage(layout).bytes);
    EXPECT_TRUE(image.isImage);
    EXPECT_EQ(image.problem, "");
    EXPECT_FALSE(image.isDll);
    EXPECT_TRUE(image.exportNames.empty());
    EXPECT_TRUE(image.importedModules.empty());
}

struct MalformedCase {
    const char* name;
    std::function<void(BuiltImage&)> breakIt;
    bool isImage;         // the headers still read
    const char* problem;  // a part of the problem named
};

TEST(PeImage, MalformedImagesAreNamedAsSuchWithoutReadingOutsideTheFile) {
    const std::vector<MalformedCase> cases = {
        {"empty", [](BuiltImage& i) { i.bytes.clear(); }, false, "no executable header"},
        {"MZ alone", [](BuiltImage& i) { i.bytes.resize(2); }, false, "no executable header"},
        {"cut inside the DOS header", [](BuiltImage& i) { i.bytes.resize(0x3E); }, false, "no executable header"},
        {"PE header beyond the file", [](BuiltImage& i) { put32(i.bytes, 0x3C, 0xFFFFFFF0); }, false, "MS-DOS"},
        {"PE header at the very end",
         [](BuiltImage& i) { put32(i.bytes, 0x3C, static_cast<std::uint32_t>(i.bytes.size() - 2)); }, false, "MS-DOS"},
        {"no PE signature", [](BuiltImage& i) { i.bytes[0x80] = 'X'; }, false, "MS-DOS"},
        {"cut inside the file header", [](BuiltImage& i) { i.bytes.resize(i.fileHeader + 10); }, false, "MS-DOS"},
        {"optional header beyond the file", [](BuiltImage& i) { put16(i.bytes, i.fileHeader + 16, 0xFFFF); }, false,
         "optional header lies outside"},
        {"unknown optional header", [](BuiltImage& i) { put16(i.bytes, i.optionalHeader, 0x107); }, false,
         "neither PE32 nor PE32+"},
        {"optional header too short for its directories", [](BuiltImage& i) { put16(i.bytes, i.fileHeader + 16, 40); },
         true, "too short"},
        {"65535 sections", [](BuiltImage& i) { put16(i.bytes, i.fileHeader + 2, 0xFFFF); }, true,
         "section table (65535 sections) runs past the file"},
        {"export table at a bogus RVA", [](BuiltImage& i) { put32(i.bytes, i.optionalHeader + 112, 0xFFFFFF00); }, true,
         "export table at RVA 0xFFFFFF00 lies outside"},
        {"export table cut by the end of the section",
         [](BuiltImage& i) {
             put32(i.bytes, i.optionalHeader + 112,
                   static_cast<std::uint32_t>(i.sectionAddress + i.bytes.size() - i.sectionOffset - 8));
         },
         true, "export table"},
        {"four billion export names", [](BuiltImage& i) { put32(i.bytes, i.exportTable + 24, 0xFFFFFFFF); }, true,
         "lists 4294967295 names, more than the file holds"},
        {"export names at a bogus RVA", [](BuiltImage& i) { put32(i.bytes, i.exportTable + 32, 0x7FFFFFFF); }, true,
         "more than the file holds at RVA 0x7FFFFFFF"},
        {"an export name outside the file", [](BuiltImage& i) { put32(i.bytes, i.exportNames, 0x00FFFFFF); }, true,
         "an export name at RVA 0xFFFFFF lies outside the file"},
        {"an export name in the section's zero fill",
         [](BuiltImage& i) {
             put32(i.bytes, i.sectionHeader + 8, 0x10000);  // larger in memory than in the file
             put32(i.bytes, i.exportNames, i.sectionAddress + 0x8000);
         },
         true, "lies outside the file"},
        {"section data cut by the end of the file", [](BuiltImage& i) { i.bytes.resize(i.exportTable + 20); }, true,
         "export table"},
        {"an import name cut by the end of the file",
         [](BuiltImage& i) {
             i.bytes.pop_back();
             i.bytes.pop_back();
         },
         true, "runs past the end of its section"},
        {"import table without its closing descriptor",
         [](BuiltImage& i) {
             // Every descriptor from the table to the section's end has a name.
             for (std::size_t at = i.importTable; at + 20 <= i.bytes.size(); at += 20) {
                 put32(i.bytes, at + 12, i.sectionAddress);
             }
         },
         true, "import table runs past the end of its section"},
        {"an import name outside the file", [](BuiltImage& i) { put32(i.bytes, i.importTable + 12, 0xFFFFFFFF); }, true,
         "an imported DLL's name at RVA 0xFFFFFFFF lies outside"},
        {"import table at a bogus RVA", [](BuiltImage& i) { put32(i.bytes, i.optionalHeader + 120, 0x80000000); }, true,
         "import table at RVA 0x80000000 lies outside"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltImage image = buildImage(plugin());
        c.breakIt(image);
        const PeImage read = readPeImage(image.bytes);
        EXPECT_EQ(read.isImage, c.isImage);
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    }
}

TEST(PeImage, ANameLongerThanAnyLinkerMakesIsRefused) {
    Layout layout = plugin();
    layout.exports = {std::string(5000, 'x')};
    const PeImage image = readPeImage(buildImage(layout).bytes);
    EXPECT_NE(image.problem.find("is longer than 4096 bytes"), std::string::npos) << image.problem;
}

// Every name pointing at one long name: the same bytes would be read once
// per name, which grows with the square of the file. Whichever table points
// there, the bytes of names read stay within a small multiple of the file.
TEST(PeImage, NamesThatShareTheirBytesOverAndOverStopTheReading) {
    constexpr std::uint32_t NameCount = 20000;
    constexpr std::size_t SharedLength = 4000;
    struct SharedNameCase {
        const char* table;
        std::function<void(BuiltImage&, std::uint32_t sharedName)> pointAll;
        std::function<std::size_t(const PeImage&)> namesRead;
    };
    const std::vector<SharedNameCase> cases = {
        {"exports",
         [](BuiltImage& image, std::uint32_t sharedName) {
             // The names array moves to the end of the section, which grows to hold it.
             const std::size_t array = image.bytes.size();
             for (std::uint32_t index = 0; index < NameCount; ++index) {
                 put32(image.bytes, array + std::size_t{4} * index, sharedName);
             }
             put32(image.bytes, image.exportTable + 24, NameCount);
             put32(image.bytes, image.exportTable + 32,
                   static_cast<std::uint32_t>(image.sectionAddress + array - image.sectionOffset));
         },
         [](const PeImage& read) { return read.exportNames.size(); }},
        {"imports",
         [](BuiltImage& image, std::uint32_t sharedName) {
             // Descriptors of their own at the end of the section, and a closing one.
             const std::size_t table = image.bytes.size();
             for (std::uint32_t index = 0; index < NameCount; ++index) {
                 put32(image.bytes, table + std::size_t{20} * index + 12, sharedName);
             }
             put32(image.bytes, table + std::size_t{20} * NameCount + 16, 0);
             put32(image.bytes, image.optionalHeader + 120,
                   static_cast<std::uint32_t>(image.sectionAddress + table - image.sectionOffset));
         },
         [](const PeImage& read) { return read.importedModules.size(); }},
    };
    for (const SharedNameCase& c : cases) {
        SCOPED_TRACE(c.table);
        Layout layout = plugin();
        layout.exports = {std::string(SharedLength, 'n')};
        BuiltImage image = buildImage(layout);
        c.pointAll(image, static_cast<std::uint32_t>(image.sectionAddress + 40 + 4));
        const auto sectionSize = static_cast<std::uint32_t>(image.bytes.size() - image.sectionOffset);
        put32(image.bytes, image.sectionHeader + 8, sectionSize);
        put32(image.bytes, image.sectionHeader + 16, sectionSize);

        const PeImage read = readPeImage(image.bytes);
        EXPECT_NE(read.problem.find("names overlap over and over"), std::string::npos) << read.problem;
        EXPECT_LE(c.namesRead(read) * (SharedLength + 1), 4 * image.bytes.size());
    }
}

TEST(PeImage, MachinesAreNamedByTheirWidth) {
    EXPECT_EQ(describeMachine(pe_machine::I386), "32-bit (x86)");
    EXPECT_EQ(describeMachine(pe_machine::Amd64), "64-bit (x86-64)");
    EXPECT_EQ(describeMachine(0xAA64), "machine 0xAA64");
}

}  // namespace
}  // namespace vexa::host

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

// The image most cases start from. Its section holds 160 bytes: the export table (40), two name
// addresses (8), the export names (22 + 6), three import descriptors (60) and the module names (13
// + 11). Behind 512 bytes of headers that makes a file of 672 bytes, whose last byte is the NUL of
// "helper.dll". Cases that cut from the end rely on that order.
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

// Both directories still have addresses here. The export table counts zero names and the import
// table begins with its closing descriptor, so the lists come out empty without a problem being
// named.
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
             // Eight bytes before the section's end, at RVA 0x1098 in this 160-byte section, so
             // the first 8 of the table's 40 bytes are there and the rest are not.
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
             // RVA 0x9000 lies inside the enlarged section, 0x1000 to 0x11000, but its 160 bytes
             // of raw data end long before it. Memory would hold zeros there; the file holds no
             // byte to read.
             put32(i.bytes, i.exportNames, i.sectionAddress + 0x8000);
         },
         true, "lies outside the file"},
        {"section data cut by the end of the file", [](BuiltImage& i) { i.bytes.resize(i.exportTable + 20); }, true,
         "export table"},
        {"an import name cut by the end of the file",
         [](BuiltImage& i) {
             // Takes away the closing NUL and the last letter of "helper.dll". The section header
             // still claims both bytes, so it is the file's end that stops the name.
             i.bytes.pop_back();
             i.bytes.pop_back();
         },
         true, "runs past the end of its section"},
        {"import table without its closing descriptor",
         [](BuiltImage& i) {
             // Every descriptor from the table to the section's end has a name.
             for (std::size_t at = i.importTable; at + 20 <= i.bytes.size(); at += 20) {
                 // A name address that is not zero keeps a descriptor from being the closing one.
                 // 84 bytes remain from the table on, so four descriptors are rewritten and a
                 // fifth does not fit. The address is that of the export table, which begins with
                 // a zero byte, so the names read as empty and cause no problem of their own.
                 put32(i.bytes, at + 12, i.sectionAddress);
             }
         },
         true, "import table runs past the end of its section"},
        {"an import name outside the file", [](BuiltImage& i) { put32(i.bytes, i.importTable + 12, 0xFFFFFFFF); }, true,
         "an imported DLL's name at RVA 0xFFFFFFFF lies outside"},
        {"import table at a bogus RVA", [](BuiltImage& i) { put32(i.bytes, i.optionalHeader + 120, 0x80000000); }, true,
         "import table at RVA 0x80000000 lies outside"},
        // The section's raw data said to lie just below 4 GiB, so that an
        // address into it lies past 4 GiB, which a 32-bit sum would wrap to
        // the start of the file.
        {"export table whose offset passes 4 GiB",
         [](BuiltImage& i) {
             // 0xFFFFFE00 + 0x200 is exactly 4 GiB, which 32 bits would turn into offset 0, where
             // the file has more than the 40 bytes a table needs. The raw size is raised so that
             // 0x200 falls within the section's data.
             put32(i.bytes, i.sectionHeader + 16, 0x1000);
             put32(i.bytes, i.sectionHeader + 20, 0xFFFFFE00);
             put32(i.bytes, i.optionalHeader + 112, i.sectionAddress + 0x200);
         },
         true, "export table at RVA 0x1200 lies outside the file"},
        {"import table whose offset passes 4 GiB",
         [](BuiltImage& i) {
             put32(i.bytes, i.sectionHeader + 16, 0x1000);
             put32(i.bytes, i.sectionHeader + 20, 0xFFFFFF00);
             // Without this the export table, whose section has just moved out of the file, would
             // be the problem named instead of the import table.
             put32(i.bytes, i.optionalHeader + 112, 0);
             put32(i.bytes, i.optionalHeader + 120, i.sectionAddress + 0x100);
         },
         true, "import table at RVA 0x1100 lies outside the file"},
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

// Where each bound of the reader lies: a structure that ends exactly at the
// end of the file or of its section's raw data reads whole, and one byte
// less does not. Each pair differs only in that byte.
struct BoundCase {
    const char* name;
    std::function<void(BuiltImage&)> change;
    bool isImage;
    const char* problem;  // a part of it; empty when the image reads whole
    // What is still expected when a problem is named: names read before the reading stopped are
    // kept, so a case can expect both a problem and names.
    std::vector<std::string> exports;
    std::vector<std::string> imports;
};

// Offsets within the optional header of the export and import entries. They fit the cases below
// because plugin() leaves pe32Plus at true; in PE32 both would lie 16 bytes lower.
constexpr std::size_t ExportDirectoryField = 112;  // PE32+
constexpr std::size_t ImportDirectoryField = 120;

// The section reaches to the end of the file, in memory and in the file.
void coverTheFile(BuiltImage& image, std::ptrdiff_t rawSizeChange = 0) {
    // The size is taken from the bytes as they are now, so anything appended must be in place
    // first, and a cut that the section should still claim must come afterwards.
    const auto size = static_cast<std::uint32_t>(image.bytes.size() - image.sectionOffset);
    put32(image.bytes, image.sectionHeader + 8, size);
    // Only the raw size takes the change. With -1 the section keeps its size in memory while its
    // last byte no longer counts as file data.
    put32(image.bytes, image.sectionHeader + 16, static_cast<std::uint32_t>(size + rawSizeChange));
}

// Undoes the mapping from RVA to file offset: offset 0x200 gives 0x1000, and 0x2A0, the end of
// plugin()'s file, gives 0x10A0.
std::uint32_t rvaAt(const BuiltImage& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image.sectionAddress + offset - image.sectionOffset);
}

// No sections and no tables: the headers alone.
void headersAlone(BuiltImage& image) {
    put16(image.bytes, image.fileHeader + 2, 0);
    put32(image.bytes, image.optionalHeader + ExportDirectoryField, 0);
    put32(image.bytes, image.optionalHeader + ImportDirectoryField, 0);
}

// The optional header of `size` bytes, the section table moved behind it.
void optionalHeaderOf(BuiltImage& image, std::uint16_t size) {
    // The header is copied before anything is written, as its old and new places may overlap. The
    // replacement has the same 40 bytes, so nothing behind it moves. With a size of 112 the
    // section's name lands where the export entry was, and a reader that ignored the size would
    // take it for an address.
    const std::string section = image.bytes.substr(image.sectionHeader, 40);
    put16(image.bytes, image.fileHeader + 16, size);
    image.bytes.replace(image.optionalHeader + size, 40, section);
}

// A copy of the export table, then of the names array, then a closing import
// descriptor after two of the image's own, at the end of the section: the
// last of them ends where the section and the file end, less `shortBy` bytes
// of the section's raw data, or with `cutFile` of the file, whose section
// still claims them.
enum class AtTheEnd { ExportTable, NamesArray, ImportTable };
std::function<void(BuiltImage&)> endingTheSection(AtTheEnd what, std::ptrdiff_t shortBy, bool cutFile = false) {
    return [what, shortBy, cutFile](BuiltImage& i) {
        const std::size_t at = i.bytes.size();
        switch (what) {
            case AtTheEnd::ExportTable:
                // The copy still holds the address of the original names array, so the same names
                // are read through it.
                i.bytes += i.bytes.substr(i.exportTable, 40);
                put32(i.bytes, i.optionalHeader + ExportDirectoryField, rvaAt(i, at));
                break;
            case AtTheEnd::NamesArray:
                i.bytes += i.bytes.substr(i.exportNames, 8);
                put32(i.bytes, i.exportTable + 32, rvaAt(i, at));
                break;
            case AtTheEnd::ImportTable:
                // The two descriptors bring their module names along by address. When the closing
                // one is cut, both modules have been read already, which is why those cases expect
                // a problem and the full list.
                i.bytes += i.bytes.substr(i.importTable, 40) + std::string(20, '\0');
                put32(i.bytes, i.optionalHeader + ImportDirectoryField, rvaAt(i, at));
                break;
        }
        // Two different limits are tried. Here the file loses the bytes while the section header
        // claims them; below, the file keeps them while the raw size leaves them out.
        if (cutFile) {
            coverTheFile(i);
            i.bytes.resize(i.bytes.size() - static_cast<std::size_t>(shortBy));
            return;
        }
        coverTheFile(i, -shortBy);
    };
}

// The second export name moved to the section's last byte of raw data, a
// NUL, and then `past` bytes further; with `bytesAfter`, the file goes on
// past the raw data.
std::function<void(BuiltImage&)> lastByteName(std::uint32_t past, bool zeroFill, bool bytesAfter = false) {
    return [past, zeroFill, bytesAfter](BuiltImage& i) {
        // In plugin()'s image this NUL is at offset 0x2A0, RVA 0x10A0. With `past` 0 the name
        // there is empty and whole; with 1 its address, 0x10A1, is the first one past the raw
        // data.
        i.bytes += '\0';
        coverTheFile(i);
        // The second entry of the names array, so the first export is read before the problem and
        // stays in the result.
        put32(i.bytes, i.exportNames + 4, rvaAt(i, i.bytes.size() - 1) + past);
        if (bytesAfter) {
            // Added after coverTheFile, so the section does not claim these bytes. A reader that
            // checked just the file's length would find letters here instead of refusing the name.
            i.bytes += std::string(16, 'a');
        }
        if (zeroFill) {
            put32(i.bytes, i.sectionHeader + 8, 0x10000);
        }
    };
}

TEST(PeImage, EachBoundHoldsAtItsExactEndAndNotOneByteShort) {
    const std::vector<std::string> exports = {"createPlugintInstance", "other"};
    const std::vector<std::string> imports = {"KERNEL32.dll", "helper.dll"};
    // Replaces the whole file. At 64 bytes the field at 0x3C is there but zero, so it points back
    // at "MZ", which is no PE signature, and the file counts as an MS-DOS program. At 63 that
    // field is cut.
    const auto dosHeaderOf = [](std::size_t size) {
        return [size](BuiltImage& i) {
            i.bytes.assign(size, '\0');
            i.bytes[0] = 'M';
            i.bytes[1] = 'Z';
        };
    };
    // Ends the file `beyond` bytes after the place that the member names. A structure's end is
    // given by the start of the next: optionalHeader for the file header, sectionHeader for the
    // optional header. The sum is signed because `beyond` may be -1.
    const auto cutAt = [](std::size_t BuiltImage::*field, std::ptrdiff_t beyond, bool alone) {
        return [field, beyond, alone](BuiltImage& i) {
            if (alone) {
                headersAlone(i);
            }
            i.bytes.resize(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i.*field) + beyond));
        };
    };
    // Keeps the section count at 1, unlike headersAlone, so the 40-byte section header is still
    // asked for. The tables are cleared because their bytes go with the cut.
    const auto sectionTableCut = [](std::size_t shortBy) {
        return [shortBy](BuiltImage& i) {
            put32(i.bytes, i.optionalHeader + ExportDirectoryField, 0);
            put32(i.bytes, i.optionalHeader + ImportDirectoryField, 0);
            i.bytes.resize(i.sectionHeader + 40 - shortBy);
        };
    };
    // The directory count sits just before the directories, at 108 in PE32+. The entries' bytes
    // stay in place, so a count of 1 hides the import table though its entry could still be read.
    const auto withDirectories = [](std::uint32_t count) {
        return [count](BuiltImage& i) { put32(i.bytes, i.optionalHeader + 108, count); };
    };
    const auto optionalHeader = [](std::uint16_t size) { return [size](BuiltImage& i) { optionalHeaderOf(i, size); }; };
    const auto nameOf = [](std::size_t length) {
        return [length](BuiltImage& i) {
            Layout layout;
            layout.exports = {std::string(length, 'x')};
            i = buildImage(layout);
        };
    };
    // The section's raw data ends where the NUL of the only export name would be.
    const auto nameWithoutItsNul = [](std::size_t length) {
        return [length](BuiltImage& i) {
            Layout layout;
            layout.exports = {std::string(length, 'x')};
            i = buildImage(layout);
            // The array has one 4-byte entry, so the name starts at exportNames + 4. For 4096
            // letters the raw size becomes 40 + 4 + 4096 = 4140. The NUL is still in the file,
            // just behind the raw data, and 4096 is a length that the reader accepts, so the
            // section's end is what stops it.
            put32(i.bytes, i.sectionHeader + 16,
                  static_cast<std::uint32_t>(i.exportNames + 4 + length - i.sectionOffset));
        };
    };
    const auto exportNameAt = [](std::uint32_t rva) {
        // The headers are addressed by an RVA equal to the file offset, up to the 0x200 bytes
        // their size field states. Address 0x1FF is a padding NUL and reads as an empty name;
        // 0x200 belongs neither to the headers nor to the section at 0x1000.
        return [rva](BuiltImage& i) { put32(i.bytes, i.exportNames + 4, rva); };
    };
    const auto cutTheLastName = [](std::ptrdiff_t rawSizeChange, std::size_t cut) {
        return [rawSizeChange, cut](BuiltImage& i) {
            // The section is fitted before the cut, so a byte taken off the file is still claimed
            // by the raw size. The last module's name is what loses its NUL, so "KERNEL32.dll"
            // remains in the list.
            coverTheFile(i, rawSizeChange);
            i.bytes.resize(i.bytes.size() - cut);
        };
    };
    const std::vector<BoundCase> cases = {
        {"a DOS header of 64 bytes", dosHeaderOf(64), false, "an MS-DOS program", {}, {}},
        {"a DOS header of 63 bytes", dosHeaderOf(63), false, "no executable header", {}, {}},
        {"the file header ends the file",
         cutAt(&BuiltImage::optionalHeader, 0, false),
         false,
         "optional header lies outside",
         {},
         {}},
        {"the file header one byte short",
         cutAt(&BuiltImage::optionalHeader, -1, false),
         false,
         "an MS-DOS program",
         {},
         {}},
        {"the optional header ends the file", cutAt(&BuiltImage::sectionHeader, 0, true), true, "", {}, {}},
        {"the optional header one byte short",
         cutAt(&BuiltImage::sectionHeader, -1, true),
         false,
         "optional header lies outside",
         {},
         {}},
        {"the section table ends the file", sectionTableCut(0), true, "", {}, {}},
        {"the section table one byte short",
         sectionTableCut(1),
         true,
         "section table (1 sections) runs past the file",
         {},
         {}},
        {"the directory count ends the optional header", optionalHeader(112), true, "", {}, {}},
        {"the directory count one byte short", optionalHeader(111), true, "too short for its data directories", {}, {}},
        {"the export directory ends the optional header", optionalHeader(120), true, "", exports, {}},
        {"the export directory one byte short", optionalHeader(119), true, "", {}, {}},
        {"the import directory ends the optional header", optionalHeader(128), true, "", exports, imports},
        {"the import directory one byte short", optionalHeader(127), true, "", exports, {}},
        {"one directory counted", withDirectories(1), true, "", exports, {}},
        {"no directory counted", withDirectories(0), true, "", {}, {}},
        {"the export table ends the section", endingTheSection(AtTheEnd::ExportTable, 0), true, "", exports, imports},
        {"the export table one byte short",
         endingTheSection(AtTheEnd::ExportTable, 1),
         true,
         "export table at RVA",
         {},
         {}},
        {"the export table one byte short of the file",
         endingTheSection(AtTheEnd::ExportTable, 1, true),
         true,
         "export table at RVA",
         {},
         {}},
        {"the names array ends the section", endingTheSection(AtTheEnd::NamesArray, 0), true, "", exports, imports},
        {"the names array one byte short",
         endingTheSection(AtTheEnd::NamesArray, 1),
         true,
         "lists 2 names, more than the file holds",
         {},
         {}},
        {"the names array one byte short of the file",
         endingTheSection(AtTheEnd::NamesArray, 1, true),
         true,
         "lists 2 names, more than the file holds",
         {},
         {}},
        {"the closing import descriptor ends the section", endingTheSection(AtTheEnd::ImportTable, 0), true, "",
         exports, imports},
        {"the closing import descriptor one byte short", endingTheSection(AtTheEnd::ImportTable, 1), true,
         "import table runs past the end of its section", exports, imports},
        {"the closing import descriptor one byte short of the file", endingTheSection(AtTheEnd::ImportTable, 1, true),
         true, "import table runs past the end of its section", exports, imports},
        {"a name at the raw data's last byte",
         lastByteName(0, false),
         true,
         "",
         {"createPlugintInstance", ""},
         imports},
        {"a name at the raw data's end",
         lastByteName(1, false),
         true,
         "an export name at RVA",
         {"createPlugintInstance"},
         {}},
        {"a name at the raw data's end, in zero fill",
         lastByteName(1, true),
         true,
         "lies outside the file",
         {"createPlugintInstance"},
         {}},
        {"a name at the raw data's end, in zero fill, the file going on",
         lastByteName(1, true, true),
         true,
         "lies outside the file",
         {"createPlugintInstance"},
         {}},
        // An address of a section is the section's, even one of no size
        // that lies where the headers are.
        {"a table at a section of no size inside the headers",
         [](BuiltImage& i) {
             put32(i.bytes, i.sectionHeader + 8, 0);
             put32(i.bytes, i.sectionHeader + 12, 0x100);
             put32(i.bytes, i.sectionHeader + 16, 0);
             // The headers do hold bytes at 0x100, inside their 0x200, so a reader that tried them
             // first would take those bytes for a table.
             put32(i.bytes, i.optionalHeader + ExportDirectoryField, 0x100);
         },
         true,
         "export table at RVA 0x100 lies outside the file",
         {},
         {}},
        {"the last name's NUL ends the file", cutTheLastName(0, 0), true, "", exports, imports},
        {"the last name's NUL past the raw data",
         cutTheLastName(-1, 0),
         true,
         "runs past the end of its section",
         exports,
         {"KERNEL32.dll"}},
        {"the last name's NUL past the file",
         cutTheLastName(0, 1),
         true,
         "runs past the end of its section",
         exports,
         {"KERNEL32.dll"}},
        {"a name at the headers' last byte", exportNameAt(0x1FF), true, "", {"createPlugintInstance", ""}, imports},
        {"a name at the headers' end",
         exportNameAt(0x200),
         true,
         "an export name at RVA 0x200 lies outside",
         {"createPlugintInstance"},
         {}},
        {"a name of 4096 bytes", nameOf(4096), true, "", {std::string(4096, 'x')}, {}},
        {"a name of 4097 bytes", nameOf(4097), true, "is longer than 4096 bytes", {}, {}},
        {"a name of 4096 bytes whose NUL is past the raw data",
         nameWithoutItsNul(4096),
         true,
         "runs past the end of its section",
         {},
         {}},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltImage image = buildImage(plugin());
        c.change(image);
        const PeImage read = readPeImage(image.bytes);
        EXPECT_EQ(read.isImage, c.isImage);
        // Compared whole, because a search for an empty part would succeed in any text.
        if (*c.problem == '\0') {
            EXPECT_EQ(read.problem, "");
        } else {
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        }
        if (c.isImage) {
            EXPECT_EQ(read.exportNames, c.exports);
            EXPECT_EQ(read.importedModules, c.imports);
        }
    }
}

// Where the reading stops looking: at the last byte it needs, whatever the
// file holds after it.
TEST(PeImage, TheReadingSaysHowFarItLooked) {
    const std::string whole = buildImage(plugin()).bytes;
    BuiltImage unterminated = buildImage(plugin());
    unterminated.bytes.pop_back();
    struct LookedCase {
        const char* name;
        std::string bytes;
        // A count from the start of the file, one more than the offset of the last byte needed. In
        // the case without a PE header, the file ends two bytes into the 4-byte signature, and the
        // count stays at 0x40, the end of the DOS header.
        std::size_t lookedAt;
    };
    const std::vector<LookedCase> cases = {
        {"a whole image, its last name's NUL the file's last byte", whole, whole.size()},
        {"a whole image and more bytes", whole + std::string(100, 'x'), whole.size()},
        {"a name that runs to the end of the file", unterminated.bytes, unterminated.bytes.size()},
        {"no DOS header", "MZ", 0},
        {"no PE header", whole.substr(0, 0x80) + "NE", 0x40},
    };
    for (const LookedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPeImage(c.bytes).bytesLookedAt, c.lookedAt);
    }
}

// An image tells exports apart by 16-bit ordinals: a table of more names is
// refused before they are kept, however few bytes each takes.
TEST(PeImage, AnExportTableOfMoreNamesThanOrdinalsIsRefused) {
    constexpr std::uint32_t Ordinals = 65536;
    for (const std::uint32_t count : {Ordinals, Ordinals + 1}) {
        SCOPED_TRACE(count);
        BuiltImage image = buildImage(plugin());
        // Every name is the one empty name after the array.
        const std::size_t array = image.bytes.size();
        // Behind the array, where the loop below points every entry. At 65536 names the array
        // takes 262144 bytes, while the names cost one NUL byte apiece, which keeps this case away
        // from the limit on bytes read over and over.
        const std::size_t empty = array + std::size_t{4} * count;
        image.bytes.resize(empty + 1, '\0');
        for (std::size_t index = 0; index < count; ++index) {
            put32(image.bytes, array + 4 * index, rvaAt(image, empty));
        }
        put32(image.bytes, image.exportTable + 24, count);
        put32(image.bytes, image.exportTable + 32, rvaAt(image, array));
        // Needed after the growth: the old sizes end the section before the new array.
        coverTheFile(image);
        const PeImage read = readPeImage(image.bytes);
        if (count == Ordinals) {
            EXPECT_EQ(read.problem, "");
            // 65536 empty strings: repeated export names are kept, unlike repeated modules.
            EXPECT_EQ(read.exportNames, std::vector<std::string>(count));
        } else {
            EXPECT_NE(read.problem.find("lists 65537 names, more than the 65536 that an image's 16-bit ordinals"),
                      std::string::npos)
                << read.problem;
            EXPECT_TRUE(read.exportNames.empty());
        }
    }
}

// The loader loads a DLL once, however often and in whichever letter case
// the table names it.
TEST(PeImage, ADllNamedTwiceIsImportedOnceAsFirstNamed) {
    Layout layout = plugin();
    // The second and later spellings are dropped and the order of first appearance stays.
    // "helper.dl" is one letter short of "helper.dll" and is kept, so names must match over their
    // full length.
    layout.imports = {"helper.dll", "KERNEL32.dll", "HELPER.DLL", "Helper.Dll", "kernel32.dll", "helper.dl"};
    const PeImage image = readPeImage(buildImage(layout).bytes);
    EXPECT_EQ(image.problem, "");
    EXPECT_EQ(image.importedModules, (std::vector<std::string>{"helper.dll", "KERNEL32.dll", "helper.dl"}));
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
    // Read in full, the names would come to 20000 * 4001 bytes, about 80 million, from files of
    // about 85 thousand (exports) and 405 thousand (imports) bytes. One name of 4000 letters is
    // under the 4096 limit, so no single name is refused for its length.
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
             // Writing the descriptor's last field makes the file long enough for all 20 bytes of
             // it; the fields before it are filled with NULs.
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
        // The export table takes 40 bytes and the array for one export 4, so the name starts at
        // RVA 0x102C.
        c.pointAll(image, static_cast<std::uint32_t>(image.sectionAddress + 40 + 4));
        const auto sectionSize = static_cast<std::uint32_t>(image.bytes.size() - image.sectionOffset);
        put32(image.bytes, image.sectionHeader + 8, sectionSize);
        put32(image.bytes, image.sectionHeader + 16, sectionSize);

        const PeImage read = readPeImage(image.bytes);
        EXPECT_NE(read.problem.find("names overlap over and over"), std::string::npos) << read.problem;
        // Each name counts with its NUL, 4001 bytes. For the exports, four times the file is
        // 338564 bytes, which allows at most 84 of the 20000 names.
        EXPECT_LE(c.namesRead(read) * (SharedLength + 1), 4 * image.bytes.size());
    }
}

TEST(PeImage, MachinesAreNamedByTheirWidth) {
    EXPECT_EQ(describeMachine(pe_machine::I386), "32-bit (x86)");
    EXPECT_EQ(describeMachine(pe_machine::Amd64), "64-bit (x86-64)");
    // A machine without a name of its own is given by its number in hex.
    EXPECT_EQ(describeMachine(0xAA64), "machine 0xAA64");
}

}  // namespace
}  // namespace vexa::host

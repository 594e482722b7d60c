// The version resource of every shipped binary, read back as Windows reads
// it (GetFileVersionInfoA), against the project's version.
#include "tests/launcher/launcher_test_support.h"

#include <vexa/version.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

// Keeps the whole resource beside its fixed part, because resourceString() looks its strings up in
// the block later.
struct VersionResource {
    VS_FIXEDFILEINFO fixed{};
    std::vector<char> block;
};

// Asks for the size, loads the block, then looks up the fixed part. Any step that fails gives an
// unset result, so callers cannot tell a file without a resource from one that could not be read.
std::optional<VersionResource> readVersionResource(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    VersionResource resource;
    resource.block.resize(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, resource.block.data())) {
        return std::nullopt;
    }
    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The path "\" selects the root, the fixed file information. The pointer returned leads into
    // the block, so the values are copied out below.
    if (!VerQueryValueA(resource.block.data(), "\\", &fixed, &fixedSize) || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    resource.fixed = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return resource;
}

// A string of the table that the first translation names; unset when absent.
std::optional<std::string> resourceString(const VersionResource& resource, const std::string& name) {
    void* translation = nullptr;
    UINT translationSize = 0;
    // The table is a list of language and code page pairs of two WORDs each. At least one whole
    // pair, 4 bytes, must be there before it is read; further pairs are ignored.
    if (!VerQueryValueA(resource.block.data(), "\\VarFileInfo\\Translation", &translation, &translationSize) ||
        translationSize < 2 * sizeof(WORD)) {
        return std::nullopt;
    }
    const WORD* const languageAndCodePage = static_cast<const WORD*>(translation);
    char table[16] = {};
    // String tables are named by both numbers in hexadecimal, four digits each: language 0x0409
    // with code page 0x04b0 gives "040904b0". That is 8 characters and a zero, well within the
    // buffer.
    std::snprintf(table, sizeof table, "%04x%04x", static_cast<unsigned int>(languageAndCodePage[0]),
                  static_cast<unsigned int>(languageAndCodePage[1]));
    const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(resource.block.data(), query.c_str(), &value, &length) || length == 0) {
        return std::nullopt;
    }
    // Built up to the terminating zero, so that the zero does not become part of the text and
    // spoil comparisons.
    return std::string(static_cast<const char*>(value));
}

struct ShippedBinary {
    const char* folder;  // relative to the bin folder
    const char* fileName;
    DWORD fileType;
};

// Windows keeps the four version numbers as 16-bit halves of two DWORDs. Version 1.2.3 packs to
// 0x00010002 and 0x00030000; the fourth number, the lower half of the second, is expected to be 0.
constexpr DWORD PackedMajorMinor = (VEXA_VERSION_MAJOR << 16) | VEXA_VERSION_MINOR;
constexpr DWORD PackedPatchBuild = VEXA_VERSION_PATCH << 16;

TEST(VersionResource, EveryShippedBinaryCarriesTheProjectsVersion) {
    const std::vector<ShippedBinary> binaries = {
        {".", "VexaPluginLauncher.dll", VFT_DLL},
        {".", "VexaHost.exe", VFT_APP},
        {".", "VexaLog.dll", VFT_DLL},
        {".", "VexaLock.dll", VFT_DLL},
        {"..\\sample-install", "VexaRunTime.exe", VFT_APP},
        {"..\\sample-install\\Plugins", "GreetingPlugin.dll", VFT_DLL},
    };
    for (const ShippedBinary& binary : binaries) {
        const std::string path = programFolder() + "\\" + binary.folder + "\\" + binary.fileName;
        SCOPED_TRACE(path);
        const std::optional<VersionResource> resource = readVersionResource(path);
        ASSERT_TRUE(resource.has_value()) << "no version resource (error " << GetLastError() << ")";
        EXPECT_EQ(resource->fixed.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
        EXPECT_EQ(resource->fixed.dwFileVersionMS, PackedMajorMinor);
        EXPECT_EQ(resource->fixed.dwFileVersionLS, PackedPatchBuild);
        EXPECT_EQ(resource->fixed.dwProductVersionMS, PackedMajorMinor);
        EXPECT_EQ(resource->fixed.dwProductVersionLS, PackedPatchBuild);
        EXPECT_EQ(resource->fixed.dwFileType, binary.fileType);
        EXPECT_EQ(resourceString(*resource, "FileVersion"), std::string(VEXA_VERSION_TEXT));
        EXPECT_EQ(resourceString(*resource, "ProductVersion"), std::string(VEXA_VERSION_TEXT));
        EXPECT_EQ(resourceString(*resource, "OriginalFilename"), std::string(binary.fileName));
        const std::string fileName(binary.fileName);
        EXPECT_EQ(resourceString(*resource, "InternalName"), fileName.substr(0, fileName.rfind('.')));
        EXPECT_EQ(resourceString(*resource, "ProductName"), std::string("Vexa plugin launcher"));
        EXPECT_EQ(resourceString(*resource, "MakerLibraryNames"), std::string(VEXA_MAKER_NAMES));
        const std::optional<std::string> description = resourceString(*resource, "FileDescription");
        ASSERT_TRUE(description.has_value());
        EXPECT_FALSE(description->empty());
    }
}

TEST(VersionResource, ABinaryBuiltWithoutOneHasNone) {
    // The test plugins are not shipped; reading them proves that the reading
    // above finds what the build put there rather than something Windows makes up.
    EXPECT_FALSE(readVersionResource(inProgramFolder(GoodPlugin)).has_value());
}

}  // namespace
}  // namespace vexa::test

// The override of the machine's install directory: whatever the value was
// before, of whatever type and bytes, or no value or no key at all, is what
// the registry holds again once the override has gone. Written into the real
// HKEY_LOCAL_MACHINE of the test prefix.
#include "support/win32/machine_install_directory.h"
#include "owners/unique_handle.h"
#include "support/win32/text_encoding.h"
#include "tests/helpers/test_rows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexa::support {
namespace {

constexpr REGSAM View = KEY_WOW64_32KEY;

// What the view holds: the key, and its default value's type and bytes.
struct Stored {
    bool key = false;
    bool value = false;
    DWORD type = REG_NONE;
    std::string bytes;

    bool operator==(const Stored& other) const {
        return key == other.key && value == other.value && type == other.type && bytes == other.bytes;
    }
};

std::ostream& operator<<(std::ostream& stream, const Stored& stored) {
    return stream << "{key " << stored.key << ", value " << stored.value << ", type " << stored.type << ", "
                  << stored.bytes.size() << " bytes}";
}

Stored stored() {
    Stored now;
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MachineInstallDirectoryKey, 0, KEY_QUERY_VALUE | View, key.receive()) !=
        ERROR_SUCCESS) {
        return now;
    }
    now.key = true;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &now.type, nullptr, &size) != ERROR_SUCCESS) {
        now.type = REG_NONE;
        return now;
    }
    now.value = true;
    now.bytes.assign(size, '\0');
    RegQueryValueExA(key.get(), nullptr, nullptr, &now.type, reinterpret_cast<BYTE*>(&now.bytes[0]), &size);
    now.bytes.resize(size);
    return now;
}

void store(const Stored& wanted) {
    ASSERT_EQ(Machine32BitView.remove(), ERROR_SUCCESS);
    if (!wanted.key) {
        return;
    }
    RegistryKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MachineInstallDirectoryKey, 0, nullptr, 0, KEY_SET_VALUE | View,
                              nullptr, key.receive(), nullptr),
              ERROR_SUCCESS);
    if (wanted.value) {
        ASSERT_EQ(RegSetValueExA(key.get(), nullptr, 0, wanted.type, reinterpret_cast<const BYTE*>(wanted.bytes.data()),
                                 static_cast<DWORD>(wanted.bytes.size())),
                  ERROR_SUCCESS);
    }
}

struct Before {
    const char* name;
    Stored stored;
};

using support::operator<<;

class MachineInstallDirectoryOverrideTest : public ::testing::TestWithParam<Before> {
protected:
    void SetUp() override { machineValue_ = stored(); }
    void TearDown() override { store(machineValue_); }

    // The test prefix's own value, whatever the tests found there.
    Stored machineValue_;
};

TEST_P(MachineInstallDirectoryOverrideTest, PutsBackWhatWasThere) {
    const Stored& before = GetParam().stored;
    store(before);
    ASSERT_EQ(stored(), before);
    {
        const MachineInstallDirectoryOverride machineValue;
        ASSERT_TRUE(machineValue);
        ASSERT_EQ(machineValue.set("C:\\Scratch"), ERROR_SUCCESS);
        EXPECT_EQ(stored(), (Stored{true, true, REG_SZ, std::string("C:\\Scratch\0", 11)}));
    }
    EXPECT_EQ(stored(), before);
    {
        const MachineInstallDirectoryOverride machineValue;
        ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
        EXPECT_EQ(stored(), Stored{});
    }
    EXPECT_EQ(stored(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Support, MachineInstallDirectoryOverrideTest,
    ::testing::Values(Before{"NoKey", {}}, Before{"KeyWithoutValue", {true, false, REG_NONE, ""}},
                      Before{"Text", {true, true, REG_SZ, std::string("D:\\Vexa\0", 8)}},
                      // Not of the type a setup writes.
                      Before{"ExpandableText", {true, true, REG_EXPAND_SZ, std::string("%ProgramFiles%\\Vexa\0", 20)}},
                      Before{"Binary", {true, true, REG_BINARY, std::string("\0\xFF\x01", 3)}},
                      Before{"EmptyText", {true, true, REG_SZ, ""}}),
    RowName{});

TEST(Utf16FromUtf8, ConvertsValidTextAndRefusesTheRest) {
    EXPECT_EQ(utf16FromUtf8(""), std::wstring());
    EXPECT_EQ(utf16FromUtf8("a\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::wstring(L"a\u4E2D\xD83D\xDE00"));
    EXPECT_EQ(utf16FromUtf8("\xC3"), std::nullopt);
    EXPECT_EQ(utf16FromUtf8("a\xED\xA0\x80"), std::nullopt);
}

}  // namespace
}  // namespace vexa::support

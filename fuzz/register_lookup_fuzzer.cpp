// libFuzzer target: the register lookup on any register bytes, in memory. The
// input's first four bytes are the plugin number and the next four the
// selector (both little-endian); the rest are the register file's bytes,
// which go into a register buffer as PluginRegister::readRegister fills it
// (at most RegisterBufferSize - 1 bytes, the text ending at a NUL). The
// lookup runs for two install directories, each time twice, with the
// in-process flag preset to false and to true, so that a flag left alone
// shows; its answer must be the one the register's rules give on the
// reference model of the reader (fuzz/register_expectation.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/register_expectation.h"
#include "launcher/plugin_register.h"

namespace {

using vexa::PluginRegister;

constexpr std::size_t HeaderSize = 8;

// One with a drive and spaces, and the empty one, which makes a path of the
// module path's text behind a lone backslash.
const char* const InstallDirectories[] = {"C:\\Program Files\\Vexa", ""};

std::int32_t int32At(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t low = vexa::fuzz::twoBytesAt(data, HeaderSize, offset);
    const std::uint32_t high = vexa::fuzz::twoBytesAt(data, HeaderSize, offset + 2);
    return static_cast<std::int32_t>(low | (high << 16));
}

void fillBuffer(PluginRegister::RegisterBuffer& buffer, const std::uint8_t* file, std::size_t size) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), file, std::min(size, buffer.size() - 1));
}

void checkLookup(const char* registerText, const char* installDirectory, int pluginNumber, int selector) {
    const PluginRegister pluginRegister{};
    std::string pathFromFalse;
    // A stale text must be replaced, not extended.
    std::string pathFromTrue = "stale";
    bool fromFalse = false;
    bool fromTrue = true;
    const bool foundFromFalse =
        pluginRegister.lookupInText(registerText, installDirectory, pluginNumber, selector, pathFromFalse, fromFalse);
    const bool foundFromTrue =
        pluginRegister.lookupInText(registerText, installDirectory, pluginNumber, selector, pathFromTrue, fromTrue);
    FUZZ_CHECK(foundFromFalse == foundFromTrue);

    const vexa::fuzz::LookupAnswer expected =
        vexa::fuzz::expectedLookup(registerText, installDirectory, pluginNumber, selector);
    FUZZ_CHECK_SAME(foundFromFalse, expected.found);
    if (!expected.found) {
        FUZZ_CHECK(!fromFalse && fromTrue);
        return;
    }
    FUZZ_CHECK_SAME(pathFromFalse, expected.modulePath);
    FUZZ_CHECK_SAME(pathFromTrue, expected.modulePath);
    FUZZ_CHECK_SAME(fromFalse, expected.inProcess);
    FUZZ_CHECK_SAME(fromTrue, expected.inProcess);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderSize) {
        return 0;
    }
    const int pluginNumber = int32At(data, 0);
    const int selector = int32At(data, 4);
    PluginRegister::RegisterBuffer buffer;
    fillBuffer(buffer, data + HeaderSize, size - HeaderSize);
    for (const char* installDirectory : InstallDirectories) {
        checkLookup(buffer.data(), installDirectory, pluginNumber, selector);
    }
    return 0;
}

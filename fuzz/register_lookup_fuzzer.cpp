// libFuzzer target: PluginRegister::lookup on any register file. The input's
// first four bytes are the plugin number and the next four the selector (both
// little-endian); the rest is written as the register of a scratch install
// directory. The lookup runs twice, with the in-process flag preset to false
// and to true, so that a flag left alone shows; its answer must be the one
// that the register's element tree gives by the rules of plugin_register.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/register_expectation.h"
#include "fuzz/scratch_register.h"
#include "launcher/plugin_register.h"

namespace {

using vexa::PluginRegister;

constexpr std::size_t headerSize = 8;

std::int32_t int32At(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t low = vexa::fuzz::twoBytesAt(data, headerSize, offset);
    const std::uint32_t high = vexa::fuzz::twoBytesAt(data, headerSize, offset + 2);
    return static_cast<std::int32_t>(low | (high << 16));
}

// The lookup reads at most registerBufferSize - 1 bytes and stops at a NUL.
std::string textTheLookupReads(const std::uint8_t* file, std::size_t size) {
    return vexa::fuzz::textUpToFirstNul(file, std::min(size, PluginRegister::registerBufferSize - 1));
}

const vexa::fuzz::ScratchRegister& scratch() {
    static const vexa::fuzz::ScratchRegister directory;
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < headerSize) {
        return 0;
    }
    const int pluginNumber = int32At(data, 0);
    const int selector = int32At(data, 4);
    const std::uint8_t* file = data + headerSize;
    const std::size_t fileSize = size - headerSize;
    scratch().write(file, fileSize);
    const std::string& directory = scratch().directory();

    const PluginRegister pluginRegister{};
    std::string pathFromFalse;
    // A stale text must be replaced, not extended.
    std::string pathFromTrue = "stale";
    bool fromFalse = false;
    bool fromTrue = true;
    const bool foundFromFalse = pluginRegister.lookup(directory.c_str(), pluginNumber, selector, pathFromFalse, fromFalse);
    const bool foundFromTrue = pluginRegister.lookup(directory.c_str(), pluginNumber, selector, pathFromTrue, fromTrue);
    FUZZ_CHECK(foundFromFalse == foundFromTrue);

    const vexa::fuzz::LookupAnswer expected =
        vexa::fuzz::expectedLookup(textTheLookupReads(file, fileSize), directory, pluginNumber, selector);
    FUZZ_CHECK(foundFromFalse == expected.found);
    if (!expected.found) {
        FUZZ_CHECK(!fromFalse && fromTrue);
        return 0;
    }
    FUZZ_CHECK(pathFromFalse == expected.modulePath);
    FUZZ_CHECK(pathFromTrue == expected.modulePath);
    FUZZ_CHECK(fromFalse == expected.inProcess);
    FUZZ_CHECK(fromTrue == expected.inProcess);
    return 0;
}

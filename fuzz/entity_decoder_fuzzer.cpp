// libFuzzer target: decodeEntities on slices of the input, NULs included,
// held against the reference decoder (fuzz/reference/entities.h). Decoded are
// the whole input, the input up to its first NUL, and one slice whose offset
// and length the first four bytes choose, once with its length and once
// "until the terminating zero" from its offset; a length below
// UntilTerminatingZero gives nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/reference/entities.h"
#include "xml/entity_decoder.h"

namespace {

using vexa::xml::decodeEntities;
using vexa::xml::UntilTerminatingZero;

void checkDecodedSlice(const char* slice, std::int32_t length) {
    const std::string_view range(slice, static_cast<std::size_t>(length));
    FUZZ_CHECK_SAME(decodeEntities(slice, length), vexa::fuzz::reference::decodeEntities(range));
}

// "Until the terminating zero" decodes exactly what the text's C string holds.
void checkDecodedToZero(const char* text) {
    const std::string_view range(text, std::strlen(text));
    FUZZ_CHECK_SAME(decodeEntities(text, UntilTerminatingZero), vexa::fuzz::reference::decodeEntities(range));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The copy ends with a NUL, so a decode to the terminating zero stops inside it.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* text = input.c_str();
    const auto inputLength = static_cast<std::int32_t>(input.size());

    checkDecodedSlice(text, inputLength);
    checkDecodedToZero(text);

    const std::uint32_t offsetChoice = vexa::fuzz::twoBytesAt(data, size, 0);
    const std::uint32_t lengthChoice = vexa::fuzz::twoBytesAt(data, size, 2);
    const auto offset = static_cast<std::int32_t>(offsetChoice % static_cast<std::uint32_t>(inputLength + 1));
    const auto length = static_cast<std::int32_t>(lengthChoice % static_cast<std::uint32_t>(inputLength - offset + 1));
    checkDecodedSlice(text + offset, length);
    checkDecodedToZero(text + offset);

    const auto belowUntilZero =
        static_cast<std::int32_t>(UntilTerminatingZero - 1 - static_cast<std::int32_t>(lengthChoice));
    FUZZ_CHECK(decodeEntities(text + offset, belowUntilZero).empty());
    return 0;
}

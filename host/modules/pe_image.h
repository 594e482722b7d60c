// What a module file says about itself in its headers: the machine it is
// built for, whether it is a DLL, the names it exports and the DLLs it
// imports. The bytes come from anyone, so every read is bounded by the file,
// and the work done grows no faster than the file does.
#pragma once

#include "host/modules/pe_links.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::host {

namespace pe_machine {
inline constexpr std::uint16_t I386 = 0x014C;
inline constexpr std::uint16_t Amd64 = 0x8664;
}  // namespace pe_machine

struct PeImage {
    // False when the bytes are no PE image at all; `problem` says why.
    bool isImage = false;
    std::uint16_t machine = 0;
    bool isDll = false;
    std::vector<std::string> exportNames;
    // The DLLs the loader loads with the module, in the order of the import
    // table, each once as first named (names compare in either letter case).
    // DLLs imported with delayed loading are loaded only when first called,
    // so they are not among them.
    std::vector<std::string> importedModules;
    // The functions asked of each DLL, the delay imports and the forwarders;
    // read only when the tables above read whole.
    PeLinks links;
    // Empty when the headers and both tables read whole; otherwise why the
    // reading stopped. What was read before it is kept.
    std::string problem;
    // The end of the furthest byte the reading looked at: what the bytes
    // past it hold changes nothing of the above.
    std::size_t bytesLookedAt = 0;
};

PeImage readPeImage(std::string_view bytes);

// "32-bit (x86)", "64-bit (x86-64)", or the machine's number for any other.
std::string describeMachine(std::uint16_t machine);

// Module names and paths compare without regard to the case of their
// letters, as the loader compares them: each in this form is one key.
std::string lowerCase(std::string text);

}  // namespace vexa::host

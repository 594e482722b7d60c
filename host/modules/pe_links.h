// How a module links to others beyond the list of the DLLs it imports: the
// functions it asks of each, the DLLs it loads only at their first call, and
// the exports it hands on to another DLL. The loader resolves each of them
// by name, so a name missing on either side fails the launch as surely as a
// missing file does.
#pragma once

#include "host/modules/pe_image_view.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::host {

// What one import table asks of one DLL.
struct PeImportedFunctions {
    std::string module;
    // By name, in the table's order.
    std::vector<std::string> names;
    // By ordinal alone.
    std::vector<std::uint32_t> ordinals;
};

// An export whose address table entry names another DLL's export instead of
// code of its own: "Other.realFactory", or "Other.#7" for an ordinal.
struct PeForwarder {
    std::string exportName;
    std::string target;
};

struct PeLinks {
    // The statically loaded DLLs, in the order of the import table.
    std::vector<PeImportedFunctions> imports;
    // The DLLs loaded with LoadLibrary at the first call of one of their
    // functions, in the order of the delay-import table.
    std::vector<PeImportedFunctions> delayImports;
    std::vector<PeForwarder> forwarders;
    // The ordinals the export address table holds: from ordinalBase, ordinalCount of them.
    std::uint32_t ordinalBase = 0;
    std::uint32_t ordinalCount = 0;
    // Empty when these tables read whole; otherwise why the reading stopped.
    std::string problem;
    // One past the furthest byte of the file these tables were read from.
    std::size_t bytesLookedAt = 0;
};

// The export, import and delay-import tables of the image that `view`
// shows. Each read is bounded by the file, and the work by a budget of a
// few times its size, however the tables point into each other.
PeLinks readPeLinks(const PeImageView& view);

}  // namespace vexa::host

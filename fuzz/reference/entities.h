// A plain reading of reference decoding, for the fuzz targets to hold the
// reader's decodeEntities against.
#pragma once

#include <string>
#include <string_view>

namespace vexa::fuzz::reference {

// The five named entities and numeric references in `range` replaced by their
// bytes; everything else copied. A numeric reference that names no Unicode
// scalar value (0, negative, a surrogate, above 0x10FFFF) stays as written,
// as the reader keeps it.
std::string decodeEntities(std::string_view range);

}  // namespace vexa::fuzz::reference

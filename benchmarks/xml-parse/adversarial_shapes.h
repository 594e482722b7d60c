// Texts shaped to make a parser do much work per byte: deep and broken
// nesting, end tags that close nothing, markup cut off by the end of the text,
// an error at every tag. Each is a repetition that looks the same at every
// size, so that its time per MB compares across sizes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::bench {

struct AdversarialShape {
    const char* name;
    std::string (*make)(std::size_t targetBytes);  // about that many bytes, never fewer
};

std::vector<AdversarialShape> adversarialShapes();

}  // namespace vexa::bench

// The parsers as a program that links one of them meets them: the C
// allocator at its defaults, a new document for every parse, and the other
// parsers' work in between, so that each parse finds the heap as the others
// left it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "parsers.h"
#include "timing.h"

namespace vexa::bench {

// Rounds go on until there are at least `minimumRounds` and they took at
// least `minimumSeconds` together, or there are `maximumRounds`.
struct RoundPolicy {
    int minimumRounds;
    double minimumSeconds;
    int maximumRounds;
};

// One untimed round in the order given, then rounds in which every parser
// parses the text once, in an order shuffled for each round; each figure is
// the parser's median round. A parser that rejects the text in the first
// round is not timed.
std::vector<ParseTiming> timeInterleavedRounds(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                               const std::string& nulTerminatedText, const RoundPolicy& policy);

}  // namespace vexa::bench

// Best-of-many timing of one parser on one text.
#pragma once

#include <string>

#include "parsers.h"

namespace vexa::bench {

// Runs go on until there are at least `minimumRuns` and they took at least
// `minimumSeconds` together, or there are `maximumRuns`.
struct RunPolicy {
    int minimumRuns;
    double minimumSeconds;
    int maximumRuns;
};

struct ParseTiming {
    bool accepted = false;
    std::string rejection;  // why, when not accepted
    // The best run's, or for interleaved rounds the median round's.
    double seconds = 0;
    int runs = 0;
};

// Only the parse is timed: the new document before it and its destruction
// after it are not.
double timeOneParse(BenchParser& parser, const std::string& nulTerminatedText, bool& accepted);

// One untimed parse; `rejection` gets the parser's reason when it rejects.
bool warmUp(BenchParser& parser, const std::string& nulTerminatedText, std::string& rejection);

// One untimed warm-up run first; a text the warm-up rejects is not timed.
ParseTiming timeParser(BenchParser& parser, const std::string& nulTerminatedText, const RunPolicy& policy);

// The same runs for a text that the parser may reject: the best time of its
// answer, whichever it is.
double bestSecondsOfAnyAnswer(BenchParser& parser, const std::string& nulTerminatedText, const RunPolicy& policy);

}  // namespace vexa::bench

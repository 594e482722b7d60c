// How one parse is timed and metered: the best of many runs, the parsers
// taking turns, the parsers interleaved round by round, and the peak heap use
// of a run of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/xml-parse/parsers.h"

namespace vexa::bench {

// Runs go on until there are at least `minimumRuns` and they took at least
// `minimumSeconds` together, or there are `maximumRuns`. For interleaved
// rounds a run is a round.
struct RunPolicy {
    int minimumRuns;
    double minimumSeconds;
    int maximumRuns;

    bool wantsMore(int runs, double totalSeconds) const {
        return runs < maximumRuns && (runs < minimumRuns || totalSeconds < minimumSeconds);
    }
};

struct ParseTiming {
    bool accepted = false;
    std::string rejection;  // why, when not accepted
    // The best run's, or for interleaved rounds the median round's.
    double seconds = 0;
    int runs = 0;
    // Interleaved rounds only: the median round's minor page faults.
    double minorFaults = 0;
};

// Only the parse is timed: the new document before it and its destruction
// after it are not.
double timeOneParse(BenchParser& parser, const std::string& nulTerminatedText, bool& accepted);

// One untimed parse; `rejection` gets the parser's reason when it rejects.
bool warmUp(BenchParser& parser, const std::string& nulTerminatedText, std::string& rejection);

// The best runs of several parsers, which take turns: one untimed
// warm-up run each, then, turn after turn, each parser that wants more runs
// a batch of runs one after another (about TurnSeconds, at least one run).
// A machine shared with others runs slower for seconds at a time; parsers
// timed one after the other then compare one's quiet spell with another's
// busy one, while turns spread every parser's runs over the whole time. A
// text that a parser's warm-up rejects is not timed for it.
inline constexpr double TurnSeconds = 0.05;
std::vector<ParseTiming> timeParsersInTurns(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                            const std::string& nulTerminatedText, const RunPolicy& policy);

// Best runs of one parser for texts that it may reject: the best time of each
// text's answer, whichever it is. The texts take turns as the parsers do in
// timeParsersInTurns, so that figures meant to be compared share the
// machine's quiet and busy spells.
std::vector<double> bestSecondsOfAnyAnswer(BenchParser& parser, const std::vector<const std::string*>& texts,
                                           const RunPolicy& policy);

// The parsers as a program that links one of them meets them: the C
// allocator at its defaults, a new document for every parse, and the other
// parsers' work in between, so that each parse finds the heap as the others
// left it. One untimed round in the order given, then rounds in which every
// parser parses the text once, in an order shuffled for each round; each
// figure is the parser's median round. A parser that rejects the text in the
// first round is not timed.
std::vector<ParseTiming> timeInterleavedRounds(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                               const std::string& nulTerminatedText, const RunPolicy& rounds);

// The most heap the parse held at once beyond what was in use before it,
// over the parse and while its result is still alive; negative when the
// parser rejects the text. A run of its own, never a timed one.
std::int64_t peakParseBytes(BenchParser& parser, const std::string& nulTerminatedText);

}  // namespace vexa::bench

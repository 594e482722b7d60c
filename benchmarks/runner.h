// What every benchmark shares: the options, the one way to time calls
// against each other, the one way to print a table, the corpus, and the
// runner that runs the list of benchmarks (benchmark_list.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexa::bench {

struct Options {
    // Smaller documents and fewer rounds, for trying things out.
    bool quick = false;
    // The folder of real documents; empty for none.
    std::string corpus;
};

// A benchmark's part of the results: markdown that starts with a level-1
// heading, and what went wrong while measuring (each one fails the run).
struct Section {
    std::string markdown;
    std::vector<std::string> problems;
};

struct Benchmark {
    const char* name;
    Section (*run)(const Options& options);
};

// Runs the benchmarks named on the command line, or all of them, and prints
// their markdown on the standard output; progress and problems go to the
// standard error. The exit status: 0 measured, 1 a problem, 2 bad arguments.
int runBenchmarks(int argc, char** argv, const std::vector<Benchmark>& benchmarks);

// A line of progress on the standard error.
void progress(const std::string& line);

// A call timed against others. Only `operation` is timed; `before` and
// `after`, when given, run around each operation outside the timing.
struct Contender {
    std::string name;
    // False when it failed; the contender's figures are then not measured.
    std::function<bool()> operation;
    std::function<void()> before;
    std::function<void()> after;
};

// Every contender runs one untimed warm-up operation and one more that sizes
// its batches, then one batch per round, in an order shuffled for each round
// from a fixed seed: a slower spell of the shared machine falls on all of
// them, and none always follows the same other one. Rounds go on until
// there are `minimumRounds` and `minimumSeconds` have passed, or there are
// `maximumRounds`.
struct Plan {
    int minimumRounds;
    int maximumRounds;
    double minimumSeconds;
    // About how long a batch lasts; at least one operation.
    double batchSeconds;
};

struct Figures {
    bool measured = false;
    // Per operation: the median batch's and the fastest batch's.
    double medianSeconds = 0;
    double bestSeconds = 0;
    int rounds = 0;
};

// In the order of `contenders`.
std::vector<Figures> timeAgainstEachOther(const std::vector<Contender>& contenders, const Plan& plan);

// How a plan times, for the notes under a table.
std::string describe(const Plan& plan);

// A markdown table whose columns line up in plain text too: the first
// `leftColumns` columns, which name the row, on the left, the figures on the
// right.
std::string table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                  std::size_t leftColumns = 1);

// `value` with exactly `decimals` digits after the point.
std::string fixed(double value, int decimals);
// A cell of a value that was not measured.
inline constexpr const char* NotMeasured = "–";
// Two decimals; not measured unless both sides are above 0.
std::string ratioCell(double numerator, double denominator);

// Every *.xml file directly in `directory`, by name; throws
// std::runtime_error when the folder cannot be read.
std::vector<std::filesystem::path> corpusFiles(const std::string& directory);
// Throws std::runtime_error when the file cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace vexa::bench

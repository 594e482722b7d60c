// Portable standard C++, but for the standard output's mode on Windows.
#include "benchmarks/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <random>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace vexa::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A fixed seed, so that every run sees the same orders.
constexpr std::uint32_t OrderSeed = 19;
// A batch of operations too short for the clock is as long as this at most.
constexpr double LargestBatchOperations = 1e6;

constexpr int MeasuredStatus = 0;
constexpr int ProblemStatus = 1;
constexpr int UsageStatus = 2;

double secondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// The seconds of one operation, or a negative value when it failed.
double timeOne(const Contender& contender) {
    if (contender.before) {
        contender.before();
    }
    const Clock::time_point start = Clock::now();
    const bool done = contender.operation();
    const Clock::time_point end = Clock::now();
    if (contender.after) {
        contender.after();
    }
    return done ? secondsBetween(start, end) : -1;
}

// The mean seconds per operation, or a negative value when one failed.
// Without surroundings the batch is timed whole, so that the clock's own
// cost stays out of the shortest operations.
double timeBatch(const Contender& contender, int operations) {
    if (!contender.before && !contender.after) {
        bool done = true;
        const Clock::time_point start = Clock::now();
        for (int operation = 0; operation < operations; ++operation) {
            done = contender.operation() && done;
        }
        const Clock::time_point end = Clock::now();
        return done ? secondsBetween(start, end) / operations : -1;
    }
    double total = 0;
    for (int operation = 0; operation < operations; ++operation) {
        const double seconds = timeOne(contender);
        if (seconds < 0) {
            return -1;
        }
        total += seconds;
    }
    return total / operations;
}

int batchOperations(double operationSeconds, const Plan& plan) {
    const double wanted = plan.batchSeconds / std::max(operationSeconds, 1e-9);
    return static_cast<int>(std::clamp(wanted, 1.0, LargestBatchOperations));
}

std::vector<std::size_t> shuffledOrder(std::size_t count, std::mt19937& random) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Fisher-Yates with the generator's own output, which the standard fixes,
    // rather than a distribution, which it does not.
    for (std::size_t last = count; last > 1; --last) {
        std::swap(order[last - 1], order[random() % last]);
    }
    return order;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Headings and cells are UTF-8 ("µs", "–"); padding counts characters, not bytes.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
    }));
}

std::string padded(const std::string& text, std::size_t width, bool left) {
    const std::string padding(width - std::min(width, displayWidth(text)), ' ');
    return left ? text + padding : padding + text;
}

std::string tableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                      std::size_t leftColumns) {
    std::string line = "|";
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const std::string cell = column < cells.size() ? cells[column] : std::string();
        line += ' ' + padded(cell, widths[column], column < leftColumns) + " |";
    }
    return line + '\n';
}

// GitHub needs three dashes in a rule; the colon marks the alignment.
std::string ruleLine(const std::vector<std::size_t>& widths, std::size_t leftColumns) {
    std::string line = "|";
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const std::string dashes(widths[column], '-');
        line += column < leftColumns ? ":" + dashes + " |" : " " + dashes + ":|";
    }
    return line + '\n';
}

std::string usage(const char* program, const std::vector<Benchmark>& benchmarks) {
    std::string names;
    for (const Benchmark& benchmark : benchmarks) {
        names += std::string(" ") + benchmark.name;
    }
    return std::string("usage: ") + program + " [--quick] [--corpus DIR] [BENCHMARK...]\n" +
           "Runs the benchmarks named (all by default) and prints their markdown; --quick runs fewer rounds of\n" +
           "smaller documents, --corpus parses the *.xml files of DIR too.\nbenchmarks:" + names + "\n";
}

const Benchmark* findBenchmark(const std::vector<Benchmark>& benchmarks, const std::string& name) {
    const auto found = std::find_if(benchmarks.begin(), benchmarks.end(),
                                    [&name](const Benchmark& benchmark) { return name == benchmark.name; });
    return found == benchmarks.end() ? nullptr : &*found;
}

// False for an argument that is neither an option nor a benchmark's name.
bool readArguments(int argc, char** argv, const std::vector<Benchmark>& benchmarks, Options& options,
                   std::vector<const Benchmark*>& chosen) {
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--corpus" && index + 1 < argc) {
            options.corpus = argv[++index];
        } else if (const Benchmark* benchmark = findBenchmark(benchmarks, argument)) {
            chosen.push_back(benchmark);
        } else {
            return false;
        }
    }
    if (chosen.empty()) {
        for (const Benchmark& benchmark : benchmarks) {
            chosen.push_back(&benchmark);
        }
    }
    return true;
}

Section runOne(const Benchmark& benchmark, const Options& options) {
    progress(std::string("== ") + benchmark.name);
    try {
        return benchmark.run(options);
    } catch (const std::exception& error) {
        return {"", {error.what()}};
    }
}

}  // namespace

int runBenchmarks(int argc, char** argv, const std::vector<Benchmark>& benchmarks) {
    Options options;
    std::vector<const Benchmark*> chosen;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usage(argv[0], benchmarks);
        return MeasuredStatus;
    }
    if (!readArguments(argc, argv, benchmarks, options, chosen)) {
        std::cerr << usage(argv[0], benchmarks);
        return UsageStatus;
    }
#if defined(_WIN32)
    // The markdown is UTF-8 with "\n" line ends, to be passed on unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = MeasuredStatus;
    for (const Benchmark* benchmark : chosen) {
        const Section section = runOne(*benchmark, options);
        std::cout << section.markdown << '\n' << std::flush;
        for (const std::string& problem : section.problems) {
            std::cerr << benchmark->name << ": " << problem << '\n';
            status = ProblemStatus;
        }
    }
    return status;
}

void progress(const std::string& line) {
    std::cerr << line << '\n';
}

std::vector<Figures> timeAgainstEachOther(const std::vector<Contender>& contenders, const Plan& plan) {
    std::vector<Figures> figures(contenders.size());
    std::vector<int> operations(contenders.size(), 0);
    for (std::size_t index = 0; index < contenders.size(); ++index) {
        const double warmUp = timeOne(contenders[index]);
        const double sizing = warmUp < 0 ? -1 : timeOne(contenders[index]);
        figures[index].measured = sizing >= 0;
        operations[index] = batchOperations(sizing, plan);
    }
    std::vector<std::vector<double>> batches(contenders.size());
    std::mt19937 random(OrderSeed);
    const Clock::time_point start = Clock::now();
    for (int round = 0; round < plan.maximumRounds &&
                        (round < plan.minimumRounds || secondsBetween(start, Clock::now()) < plan.minimumSeconds);
         ++round) {
        for (const std::size_t index : shuffledOrder(contenders.size(), random)) {
            if (!figures[index].measured) {
                continue;
            }
            const double seconds = timeBatch(contenders[index], operations[index]);
            figures[index].measured = seconds >= 0;
            if (seconds >= 0) {
                batches[index].push_back(seconds);
            }
        }
    }
    for (std::size_t index = 0; index < contenders.size(); ++index) {
        figures[index].measured = figures[index].measured && !batches[index].empty();
        if (figures[index].measured) {
            figures[index].medianSeconds = median(batches[index]);
            figures[index].bestSeconds = *std::min_element(batches[index].begin(), batches[index].end());
            figures[index].rounds = static_cast<int>(batches[index].size());
        }
    }
    return figures;
}

std::string describe(const Plan& plan) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "each figure is the median batch of at least %d rounds and %g s in all (at most %d rounds); in "
                  "each round every contender runs one batch of about %g s (at least one operation), in an order "
                  "shuffled for each round from a fixed seed, after one untimed warm-up operation",
                  plan.minimumRounds, plan.minimumSeconds, plan.maximumRounds, plan.batchSeconds);
    return text;
}

std::string table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                  std::size_t leftColumns) {
    // At least three dashes in a rule.
    std::vector<std::size_t> widths(headings.size(), 3);
    for (std::size_t column = 0; column < headings.size(); ++column) {
        widths[column] = std::max(widths[column], displayWidth(headings[column]));
        for (const std::vector<std::string>& row : rows) {
            if (column < row.size()) {
                widths[column] = std::max(widths[column], displayWidth(row[column]));
            }
        }
    }
    std::string text = tableLine(headings, widths, leftColumns) + ruleLine(widths, leftColumns);
    for (const std::vector<std::string>& row : rows) {
        text += tableLine(row, widths, leftColumns);
    }
    return text;
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratioCell(double numerator, double denominator) {
    return numerator > 0 && denominator > 0 ? fixed(numerator / denominator, 2) : NotMeasured;
}

std::vector<std::filesystem::path> corpusFiles(const std::string& directory) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        throw std::runtime_error("cannot read the corpus " + directory + ": " + error.message());
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : entries) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (!stream.is_open() || stream.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

}  // namespace vexa::bench

// Portable standard C++: this file includes no Windows header.
//
// The register of the benchmark's install: a few entries, as a product
// install has them, with the benchmark plugin among them.
#pragma once

#include <cstddef>
#include <string>

namespace vexa::benchmark {

inline constexpr int BenchmarkPluginNumber = 4;
// The scratch install that holds the register while the benchmark runs.
inline constexpr const char* ScratchInstallName = "VexaRunPluginBenchmark";

struct BenchmarkRegister {
    std::string text;
    std::size_t entryCount = 0;
    // Counted from 1: how many entries the lookup walks to reach it.
    std::size_t benchmarkEntryPosition = 0;
};

// The register whose benchmark entry names `benchmarkModulePath` as its
// FullPath, with InProcess as its only run mode.
BenchmarkRegister benchmarkRegister(const std::string& benchmarkModulePath);

// A register of `entries` entries numbered from 1, each with a module path
// of its own and InProcess; no module it names is ever loaded.
BenchmarkRegister numberedRegister(int entries);

}  // namespace vexa::benchmark

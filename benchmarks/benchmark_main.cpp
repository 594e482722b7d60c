#include "benchmarks/benchmark_list.h"

int main(int argc, char** argv) {
    using namespace vexa::bench;
    return runBenchmarks(argc, argv, {
#if defined(_WIN32)
        {"run-plugin", runPluginBenchmark},
#else
                             {"parse", parseBenchmark},
                             {"hostile-shapes", hostileShapesBenchmark},
                             {"pe-shapes", peShapesBenchmark},
#endif
            {"lookup", registerLookupBenchmark},
    });
}

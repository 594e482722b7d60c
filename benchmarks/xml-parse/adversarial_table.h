// The reader's time per MB on adversarial shapes at several sizes, against a
// plain generated document of each size: what shows a cost that grows
// faster than the text.
#pragma once

#include <string>
#include <vector>

#include "benchmarks/xml-parse/parse_timing.h"
#include "benchmarks/xml-parse/parsers.h"

namespace vexa::bench {

struct ShapeFigures {
    std::string name;
    std::vector<double> millisecondsPerMegabyte;  // one per size
};

struct AdversarialFigures {
    std::vector<double> megabytes;
    ShapeFigures plain;
    std::vector<ShapeFigures> shapes;
};

AdversarialFigures measureAdversarialShapes(BenchParser& ours, const RunPolicy& policy);

std::string formatAdversarialTable(const AdversarialFigures& figures, const std::string& runsNote);

}  // namespace vexa::bench

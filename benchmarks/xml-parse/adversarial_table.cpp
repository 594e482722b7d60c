#include "adversarial_table.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "adversarial_shapes.h"
#include "document_generator.h"
#include "megabytes.h"

namespace vexa::bench {
namespace {

const std::vector<double> shapeMegabytes = {1, 4, 16};

// The goals: a cost per MB that does not grow with the size, and that stays
// within reach of a plain document's.
constexpr double largestGrowth = 1.5;
constexpr double largestRatioToPlain = 10;

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

double millisecondsPerMegabyte(BenchParser& ours, const std::string& text, const RunPolicy& policy) {
    return bestSecondsOfAnyAnswer(ours, text, policy) * 1000 / megabytes(text.size());
}

template <typename MakeText>
ShapeFigures measureShape(const std::string& name, MakeText makeText, BenchParser& ours, const RunPolicy& policy) {
    ShapeFigures figures{name, {}};
    for (double size : shapeMegabytes) {
        const std::string text = makeText(static_cast<std::size_t>(size * bytesPerMegabyte));
        figures.millisecondsPerMegabyte.push_back(millisecondsPerMegabyte(ours, text, policy));
    }
    std::cerr << "  " << name << "\n";
    return figures;
}

double growth(const ShapeFigures& shape) {
    const auto [smallest, largest] =
        std::minmax_element(shape.millisecondsPerMegabyte.begin(), shape.millisecondsPerMegabyte.end());
    return *largest / *smallest;
}

double worstRatioToPlain(const ShapeFigures& shape, const ShapeFigures& plain) {
    double worst = 0;
    for (std::size_t size = 0; size < shape.millisecondsPerMegabyte.size(); ++size) {
        worst = std::max(worst, shape.millisecondsPerMegabyte[size] / plain.millisecondsPerMegabyte[size]);
    }
    return worst;
}

std::string row(const ShapeFigures& shape, const ShapeFigures& plain) {
    std::string cells = "| " + shape.name + " |";
    for (double value : shape.millisecondsPerMegabyte) {
        cells += " " + fixed(value, 2) + " |";
    }
    const double grown = growth(shape);
    const double ratio = worstRatioToPlain(shape, plain);
    const bool met = grown <= largestGrowth && ratio <= largestRatioToPlain;
    return cells + " " + fixed(grown, 2) + " | " + fixed(ratio, 1) + " | " + (met ? "met" : "missed") + " |\n";
}

}  // namespace

AdversarialFigures measureAdversarialShapes(BenchParser& ours, const RunPolicy& policy) {
    std::cerr << "adversarial shapes at 1, 4 and 16 MB\n";
    AdversarialFigures figures;
    figures.megabytes = shapeMegabytes;
    figures.plain = measureShape(
        "plain generated document", [](std::size_t bytes) { return generateDocument(bytes).text; }, ours, policy);
    for (const AdversarialShape& shape : adversarialShapes()) {
        figures.shapes.push_back(measureShape(shape.name, shape.make, ours, policy));
    }
    return figures;
}

std::string formatAdversarialTable(const AdversarialFigures& figures, const std::string& runsNote) {
    std::string table =
        "## Adversarial shapes (ours)\n\n"
        "Milliseconds per MB of ours on texts shaped to cost much per byte, against the plain generated document "
        "of the same size. Most of them are rejected; the time of the answer is taken either way. " +
        runsNote +
        "\n\nGoal: each shape's cost per MB within " + fixed(largestGrowth, 1) +
        "x from 1 to 16 MB (largest over smallest of its three figures) and within " + fixed(largestRatioToPlain, 0) +
        "x of the plain document's at every size (the worst of the three ratios).\n\n| shape |";
    std::string rule = "|---|";
    for (double size : figures.megabytes) {
        table += " " + fixed(size, 1) + " MB |";
        rule += "---:|";
    }
    table += " largest / smallest | worst / plain | goal |\n" + rule + "---:|---:|---|\n";
    table += row(figures.plain, figures.plain);
    for (const ShapeFigures& shape : figures.shapes) {
        table += row(shape, figures.plain);
    }
    return table;
}

}  // namespace vexa::bench

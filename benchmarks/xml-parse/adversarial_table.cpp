/*
 * Times one parser on each adversarial shape at several sizes and turns the milliseconds per MB
 * into a Markdown section with a verdict per row. The plain texts are made once and timed again
 * beside every shape, and each of those timings can lower the shared plain figures. These are
 * therefore final only after the last shape, so ratios and verdicts are worked out when the table
 * is formatted, not while measuring. Figures are matched by position: the same index means the
 * same size in every vector.
 */
#include "benchmarks/xml-parse/adversarial_table.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <utility>

#include "benchmarks/core/markdown_table.h"
#include "benchmarks/xml-parse/adversarial_shapes.h"
#include "benchmarks/xml-parse/document_generator.h"

namespace vexa::bench {
namespace {

// The progress message and the goal text below spell these sizes out, so a change here has to be
// made there too.
const std::vector<double> ShapeMegabytes = {1, 4, 16};

// The goals: a cost per MB that does not grow with the size, and that stays
// within reach of a plain document's.
constexpr double LargestGrowth = 1.5;
constexpr double LargestRatioToPlain = 10;

constexpr const char* PlainDocumentName = "plain generated document";

template <typename MakeText>
std::vector<std::string> textsOfEverySize(MakeText makeText) {
    std::vector<std::string> texts;
    texts.reserve(ShapeMegabytes.size());
    for (double size : ShapeMegabytes) {
        texts.push_back(makeText(static_cast<std::size_t>(size * BytesPerMegabyte)));
    }
    return texts;
}

// Divides by the text's real length, because a shape may run past the size asked for. A 4 MB text
// read in 0.02 s gives 0.02 * 1000 / 4 = 5.
double millisecondsPerMegabyte(double seconds, const std::string& text) {
    return seconds * 1000 / megabytes(text.size());
}

// The shape's texts take turns with the plain document's, so that the two
// are compared in the same spells of the machine; the plain document's
// figures are its best over every shape's turns.
ShapeFigures measureShape(const AdversarialShape& shape, const std::vector<std::string>& plainTexts,
                          ShapeFigures& plain, BenchParser& ours, const RunPolicy& policy) {
    const std::vector<std::string> shapeTexts = textsOfEverySize(shape.make);
    // Holds pointers so that texts of many megabytes are not copied; both vectors must stay
    // unchanged until the timing is done.
    std::vector<const std::string*> texts;
    texts.reserve(shapeTexts.size() + plainTexts.size());
    for (const std::string& text : shapeTexts) {
        texts.push_back(&text);
    }
    for (const std::string& text : plainTexts) {
        texts.push_back(&text);
    }
    const std::vector<double> seconds = bestSecondsOfAnyAnswer(ours, texts, policy);
    ShapeFigures figures{shape.name, {}};
    for (std::size_t size = 0; size < shapeTexts.size(); ++size) {
        figures.millisecondsPerMegabyte.push_back(millisecondsPerMegabyte(seconds[size], shapeTexts[size]));
        // The plain texts were added after the shape's: with three sizes, results 0 to 2 are the
        // shape's and 3 to 5 the plain document's.
        const std::size_t plainIndex = shapeTexts.size() + size;
        plain.millisecondsPerMegabyte[size] = std::min(plain.millisecondsPerMegabyte[size],
                                                       millisecondsPerMegabyte(seconds[plainIndex], plainTexts[size]));
    }
    std::cerr << "  " << shape.name << "\n";
    return figures;
}

// Which size is slowest plays no part: 2.0, 2.4, 3.0 gives 3.0 / 2.0 = 1.5, and so does 3.0, 2.4,
// 2.0. Needs at least one figure, as both iterators are dereferenced.
double growth(const ShapeFigures& shape) {
    const auto [smallest, largest] =
        std::minmax_element(shape.millisecondsPerMegabyte.begin(), shape.millisecondsPerMegabyte.end());
    return *largest / *smallest;
}

// Compares equal sizes only, and one bad size decides: 6, 8, 30 against 2, 2, 2 gives 15. The
// plain figures must cover every size of the shape.
double worstRatioToPlain(const ShapeFigures& shape, const ShapeFigures& plain) {
    double worst = 0;
    for (std::size_t size = 0; size < shape.millisecondsPerMegabyte.size(); ++size) {
        worst = std::max(worst, shape.millisecondsPerMegabyte[size] / plain.millisecondsPerMegabyte[size]);
    }
    return worst;
}

std::vector<std::string> row(const ShapeFigures& shape, const ShapeFigures& plain) {
    std::vector<std::string> cells = {shape.name};
    for (double value : shape.millisecondsPerMegabyte) {
        cells.push_back(fixedPoint(value, 2));
    }
    const double grown = growth(shape);
    const double ratio = worstRatioToPlain(shape, plain);
    // Judged before rounding, so a growth of 1.504 shows as 1.50 and still misses; a value exactly
    // on the limit meets it.
    const bool met = grown <= LargestGrowth && ratio <= LargestRatioToPlain;
    cells.push_back(fixedPoint(grown, 2));
    cells.push_back(fixedPoint(ratio, 1));
    cells.push_back(met ? "met" : "missed");
    return cells;
}

}  // namespace

AdversarialFigures measureAdversarialShapes(BenchParser& ours, const RunPolicy& policy) {
    std::cerr << "adversarial shapes at 1, 4 and 16 MB\n";
    AdversarialFigures figures;
    figures.megabytes = ShapeMegabytes;
    const std::vector<std::string> plainTexts =
        textsOfEverySize([](std::size_t bytes) { return generateDocument(bytes).text; });
    // Infinity in every place lets the first measured time win the std::min in measureShape, which
    // also needs one entry per size to be there already.
    figures.plain = ShapeFigures{PlainDocumentName,
                                 std::vector<double>(ShapeMegabytes.size(), std::numeric_limits<double>::infinity())};
    for (const AdversarialShape& shape : adversarialShapes()) {
        figures.shapes.push_back(measureShape(shape, plainTexts, figures.plain, ours, policy));
    }
    return figures;
}

std::string formatAdversarialTable(const AdversarialFigures& figures, const std::string& runsNote) {
    // The columns must follow the order of the cells in row: the name, one figure per size, then
    // growth, ratio and verdict.
    std::vector<TableColumn> columns = {{"shape", Alignment::Left}};
    for (double size : figures.megabytes) {
        columns.push_back({fixedPoint(size, 1) + " MB"});
    }
    columns.push_back({"largest / smallest"});
    columns.push_back({"worst / plain"});
    columns.push_back({"goal", Alignment::Left});
    MarkdownTable table(std::move(columns));
    // Set against itself the plain document has a ratio of 1, so its verdict rests on its growth
    // alone.
    table.addRow(row(figures.plain, figures.plain));
    for (const ShapeFigures& shape : figures.shapes) {
        table.addRow(row(shape, figures.plain));
    }
    return "## Adversarial shapes (ours)\n\n"
           "Milliseconds per MB of ours on texts shaped to cost much per byte, against the plain generated document "
           "of the same size. Most of them are rejected; the time of the answer is taken either way. " +
           runsNote + "\n\nGoal: each shape's cost per MB within " + fixedPoint(LargestGrowth, 1) +
           "x from 1 to 16 MB (largest over smallest of its three figures) and within " +
           fixedPoint(LargestRatioToPlain, 0) +
           "x of the plain document's at every size (the worst of the three ratios).\n\n" + table.render();
}

}  // namespace vexa::bench

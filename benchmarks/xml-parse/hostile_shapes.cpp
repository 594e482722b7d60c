// How the reader behaves on hostile shapes: texts made to cost much work per
// byte (deep and broken nesting, end tags that close nothing, markup cut off
// by the end of the text, an error at every tag), each a repetition that
// looks the same at every size, so that its time per MB compares across
// sizes and with a plain document's.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/benchmark_list.h"
#include "benchmarks/xml-parse/document_generator.h"
#include "xml/xml_document.h"

namespace vexa::bench {
namespace {

// Below the reader's 65536 levels, so that every level gets a record.
constexpr std::size_t ClosedNestingDepth = 60000;
// Open elements that one mismatched end tag closes at once.
constexpr std::size_t ElementsClosedAtOnce = 1000;
// Attributes of one start tag: far below the reader's start tag limit of 2^22 bytes.
constexpr std::size_t AttributesPerTag = 5000;

// `piece` `count` times over.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t copy = 0; copy < count; ++copy) {
        text += piece;
    }
    return text;
}

// `piece` appended until the text holds at least `targetBytes`.
void fill(std::string& text, std::string_view piece, std::size_t targetBytes) {
    text.reserve(targetBytes + piece.size());
    while (text.size() < targetBytes) {
        text += piece;
    }
}

// `prefix`, then `piece` over and over up to `targetBytes`.
std::string filledAfter(std::string prefix, std::string_view piece, std::size_t targetBytes) {
    fill(prefix, piece, targetBytes);
    return prefix;
}

std::string repeatedInRoot(std::string_view piece, std::size_t targetBytes) {
    return filledAfter("<r>", piece, targetBytes) + "</r>";
}

// <a><a><a>... never closed: at the end every level is closed implicitly.
std::string deepUnclosedNesting(std::size_t targetBytes) {
    return filledAfter("", "<a>", targetBytes);
}

// <r><a></b><a></b>...: each a stays open, and each </b> names none of them.
std::string strayEndTagAfterEachStartTag(std::size_t targetBytes) {
    return filledAfter("<r>", "<a></b>", targetBytes);
}

// Start tags for half the text, then end tags that name none of them.
std::string startTagsThenStrayEndTags(std::size_t targetBytes) {
    std::string text;
    fill(text, "<a>", targetBytes / 2);
    fill(text, "</b>", targetBytes);
    return text;
}

// Blocks of nesting as deep as the reader takes, each closed properly.
std::string deepClosedNesting(std::size_t targetBytes) {
    std::string text = "<r>";
    text.reserve(targetBytes + 7 * ClosedNestingDepth);
    while (text.size() < targetBytes) {
        const std::size_t depth = std::min(ClosedNestingDepth, (targetBytes - text.size()) / 7 + 1);
        text += repeated("<a>", depth);
        text += repeated("</a>", depth);
    }
    return text + "</r>";
}

// An end tag that matches below many open elements, which it closes and
// whose children it lifts, over and over.
std::string endTagClosingManyAtOnce(std::size_t targetBytes) {
    return repeatedInRoot("<m>" + repeated("<a><b/>", ElementsClosedAtOnce) + "</m>", targetBytes);
}

std::string ltWithoutName(std::size_t targetBytes) {
    return repeatedInRoot("< ", targetBytes);
}

std::string unterminatedComment(std::size_t targetBytes) {
    return filledAfter("<r><!--", "a->b- ", targetBytes);
}

std::string unterminatedCDataSection(std::size_t targetBytes) {
    return filledAfter("<r><![CDATA[", "a]>b] ", targetBytes);
}

// Start tags of some 60 KB, values in both kinds of quotes with ">" inside.
std::string longAttributeRuns(std::size_t targetBytes) {
    return repeatedInRoot("<e" + repeated(" k=\"v>\" m='w'", AttributesPerTag) + "/>", targetBytes);
}

std::string unknownReferences(std::size_t targetBytes) {
    return repeatedInRoot("<t>&unknown;&#xZ;&#;&bogus</t>", targetBytes);
}

// Each of the four wrong openings in turn.
std::string errorAtEveryTag(std::size_t targetBytes) {
    return repeatedInRoot("<1/><!x><!-x><![x>", targetBytes);
}

// Errors that the general machine reads: a wrong tag inside a document type
// declaration, and a declaration opened inside another.
std::string errorInEveryDeclaration(std::size_t targetBytes) {
    return repeatedInRoot("<!DOCTYPE x [<1]><!D<!D>", targetBytes);
}

struct Shape {
    const char* name;
    // About that many bytes, never fewer.
    std::string (*make)(std::size_t targetBytes);
};

const std::vector<Shape> Shapes = {
    {"deep unclosed nesting", deepUnclosedNesting},
    {"stray end tag after each start tag", strayEndTagAfterEachStartTag},
    {"start tags, then as many stray end tags", startTagsThenStrayEndTags},
    {"deep nesting, properly closed", deepClosedNesting},
    {"end tag closing 1000 open elements", endTagClosingManyAtOnce},
    {"many < without a name", ltWithoutName},
    {"unterminated comment", unterminatedComment},
    {"unterminated CDATA section", unterminatedCDataSection},
    {"long attribute runs", longAttributeRuns},
    {"many unknown references", unknownReferences},
    {"an error at every tag", errorAtEveryTag},
    {"an error in every document type declaration", errorInEveryDeclaration},
};

const std::vector<double> ShapeMegabytes = {1, 4, 16};

// The goals: a cost per MB that does not grow with the size, and that stays
// within reach of a plain document's.
constexpr double LargestGrowth = 1.5;
constexpr double LargestRatioToPlain = 10;

constexpr Plan FullPlan{11, 200, 0.5, 0.02};
constexpr Plan QuickPlan{3, 20, 0.1, 0.02};

std::string plainDocument(std::size_t targetBytes) {
    return generateDocument(targetBytes).text;
}

// Milliseconds per MB of the reader on each text, its answer whatever it is,
// each parse into a new document.
std::vector<double> millisecondsPerMegabyte(const std::vector<std::string>& texts, const Plan& plan) {
    std::unique_ptr<xml::XmlDocument> document;
    std::vector<Contender> contenders;
    contenders.reserve(texts.size());
    for (const std::string& text : texts) {
        contenders.push_back({"",
                              [&document, &text] {
                                  document->parseText(text.c_str());
                                  return true;
                              },
                              [&document] { document = std::make_unique<xml::XmlDocument>(); },
                              [&document] { document.reset(); }});
    }
    const std::vector<Figures> figures = timeAgainstEachOther(contenders, plan);
    std::vector<double> result;
    result.reserve(texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        result.push_back(figures[index].medianSeconds * 1000 / megabytes(texts[index].size()));
    }
    return result;
}

struct ShapeRow {
    std::string name;
    std::vector<double> shape;  // per size
    std::vector<double> plain;  // per size, measured with the shape's
};

// The shape's texts take turns with the plain document's, so that the two
// are compared in the same spells of the machine.
ShapeRow measureShape(const Shape& shape, const std::vector<std::string>& plainTexts, const Plan& plan) {
    progress(std::string("  ") + shape.name);
    std::vector<std::string> texts;
    texts.reserve(2 * ShapeMegabytes.size());
    for (double size : ShapeMegabytes) {
        texts.push_back(shape.make(static_cast<std::size_t>(size * BytesPerMegabyte)));
    }
    texts.insert(texts.end(), plainTexts.begin(), plainTexts.end());
    const std::vector<double> figures = millisecondsPerMegabyte(texts, plan);
    const auto middle = figures.begin() + static_cast<std::ptrdiff_t>(ShapeMegabytes.size());
    return {shape.name, {figures.begin(), middle}, {middle, figures.end()}};
}

std::vector<std::string> rowCells(const ShapeRow& row) {
    std::vector<std::string> cells = {row.name};
    double worst = 0;
    for (std::size_t size = 0; size < row.shape.size(); ++size) {
        cells.push_back(fixed(row.shape[size], 2));
        worst = std::max(worst, row.shape[size] / row.plain[size]);
    }
    const auto [smallest, largest] = std::minmax_element(row.shape.begin(), row.shape.end());
    const double growth = *largest / *smallest;
    cells.push_back(fixed(growth, 2));
    cells.push_back(fixed(worst, 1));
    cells.push_back(growth <= LargestGrowth && worst <= LargestRatioToPlain ? "met" : "missed");
    return cells;
}

// Per size, the median of the plain document's figures over every shape's turns.
ShapeRow plainRow(const std::vector<ShapeRow>& rows) {
    ShapeRow plain{"plain generated document", {}, {}};
    for (std::size_t size = 0; size < ShapeMegabytes.size(); ++size) {
        std::vector<double> figures;
        figures.reserve(rows.size());
        for (const ShapeRow& row : rows) {
            figures.push_back(row.plain[size]);
        }
        std::sort(figures.begin(), figures.end());
        plain.shape.push_back(figures[figures.size() / 2]);
    }
    plain.plain = plain.shape;
    return plain;
}

}  // namespace

Section hostileShapesBenchmark(const Options& options) {
    const Plan& plan = options.quick ? QuickPlan : FullPlan;
    std::vector<std::string> plainTexts;
    plainTexts.reserve(ShapeMegabytes.size());
    for (double size : ShapeMegabytes) {
        plainTexts.push_back(plainDocument(static_cast<std::size_t>(size * BytesPerMegabyte)));
    }
    std::vector<ShapeRow> rows;
    rows.reserve(Shapes.size());
    for (const Shape& shape : Shapes) {
        rows.push_back(measureShape(shape, plainTexts, plan));
    }
    std::vector<std::vector<std::string>> cells = {rowCells(plainRow(rows))};
    Section section;
    for (const ShapeRow& row : rows) {
        cells.push_back(rowCells(row));
    }
    std::vector<std::string> headings = {"shape"};
    for (double size : ShapeMegabytes) {
        headings.push_back(fixed(size, 1) + " MB");
    }
    headings.insert(headings.end(), {"largest / smallest", "worst / plain", "goal"});
    section.markdown =
        "# Hostile shapes (ours)\n\n"
        "Milliseconds per MB of the reader on texts shaped to cost much per byte, each parsed into a new document, "
        "against the plain generated document of the same size timed in the same rounds. Most of them are "
        "rejected; the time of the answer is taken either way. Timing: " +
        describe(plan) + (options.quick ? " (quick: not for quoting)" : "") +
        ".\n\nGoal: each shape's cost per MB within " + fixed(LargestGrowth, 1) +
        "x from 1 to 16 MB (largest over smallest of its three figures) and within " + fixed(LargestRatioToPlain, 0) +
        "x of the plain document's at every size (the worst of the three ratios).\n\n" + table(headings, cells);
    return section;
}

}  // namespace vexa::bench

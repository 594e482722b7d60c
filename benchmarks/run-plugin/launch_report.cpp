// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/launch_report.h"

#include "benchmarks/core/markdown_table.h"

namespace vexa::bench {

namespace {

// The report is UTF-8, as markdown is.
constexpr const char* PerCall = "\xc2\xb5s/call";
constexpr int TimeDecimals = 1;
constexpr int RatioDecimals = 2;
// A ratio with nothing measured below it.
constexpr const char* NoRatio = "-";

// The denominator is tested first, so a time of 0 gives the placeholder and no division takes
// place; 3.0 over 2.0 passes 1.5 on to be formatted.
std::string ratioCell(double numerator, double denominator) {
    return denominator > 0.0 ? fixedPoint(numerator / denominator, RatioDecimals) : std::string(NoRatio);
}

std::string conditionList(const std::vector<std::string>& conditions) {
    std::string text;
    for (const std::string& condition : conditions) {
        text += "- " + condition + "\n";
    }
    return text;
}

// Calls and timings are matched by index alone, so `timings` needs an entry for each call, in the
// same order.
std::string callTable(const LaunchReport& report) {
    MarkdownTable table({{"", Alignment::Left},
                         {report.subject, Alignment::Left},
                         {std::string("Median ") + PerCall},
                         {std::string("Best batch ") + PerCall}});
    for (std::size_t index = 0; index < report.calls.size(); ++index) {
        const std::vector<double>& batches = report.timings[index].perCallMicroseconds;
        table.addRow({report.calls[index].label, report.calls[index].description,
                      fixedPoint(median(batches), TimeDecimals), fixedPoint(smallest(batches), TimeDecimals)});
    }
    return table.render();
}

// The indexes of a ratio are used unchecked on both `calls` and `timings`, so they must be below
// the size of each.
std::string ratioTable(const LaunchReport& report) {
    MarkdownTable table({{"Ratio", Alignment::Left}, {"Of the medians"}, {"Of the best batches"}});
    for (const TimingRatio& ratio : report.ratios) {
        const std::vector<double>& top = report.timings[ratio.numerator].perCallMicroseconds;
        const std::vector<double>& bottom = report.timings[ratio.denominator].perCallMicroseconds;
        // The ratio is taken from the unrounded times, so it can differ from what the cells of the
        // call table suggest: 0.14 over 0.06 is about 2.33, though both times round to 0.1.
        table.addRow({report.calls[ratio.numerator].label + "/" + report.calls[ratio.denominator].label,
                      ratioCell(median(top), median(bottom)), ratioCell(smallest(top), smallest(bottom))});
    }
    return table.render();
}

}  // namespace

// Each bullet ends its own line, so the extra newline after the list makes an empty line; without
// it the table's first row could be taken as part of the last bullet.
std::string markdownOf(const LaunchReport& report) {
    return "# " + report.title + "\n\n" + conditionList(report.conditions) + "\n" + callTable(report) + "\n" +
           ratioTable(report);
}

}  // namespace vexa::bench

// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/markdown_report.h"

#include <cstdio>

namespace vexa::benchmark {

namespace {

// The report is UTF-8, as markdown is.
constexpr const char* microseconds = "\xc2\xb5s";

// `format` must take exactly one double. snprintf stays within the buffer, so a result longer than
// 31 characters is cut off.
std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string timeCell(double value) {
    return formatted("%.1f", value);
}

// A denominator of 0 gives "-" and no division takes place; 3.0 over 2.0 gives "1.50".
std::string ratioCell(double numerator, double denominator) {
    return denominator > 0.0 ? formatted("%.2f", numerator / denominator) : std::string("-");
}

std::string conditionList(const std::vector<std::string>& conditions) {
    std::string text;
    for (const std::string& condition : conditions) {
        text += "- " + condition + "\n";
    }
    return text;
}

// Launches and timings are matched by index, so both lists must have the same order. Cell texts go
// in unescaped, so a label or description must not contain a "|", which would start another cell.
std::string launchTable(const ReportContents& contents) {
    const std::string unit = std::string(microseconds) + "/call";
    // The second line needs one group of dashes per heading; "--:" aligns the two time columns to
    // the right.
    std::string text = "| | " + contents.subject + " | Median " + unit + " | Best batch " + unit + " |\n|---|---|--:|--:|\n";
    for (std::size_t index = 0; index < contents.launches.size(); ++index) {
        const TimedLaunch& launch = contents.launches[index];
        const std::vector<double>& batches = contents.timings[index].perCallMicroseconds;
        text += "| " + launch.label + " | " + launch.description + " | " + timeCell(median(batches)) + " | " +
                timeCell(smallest(batches)) + " |\n";
    }
    return text;
}

// The indexes of a ratio are used unchecked on both `launches` and `timings`, so they must be
// valid for each.
std::string ratioTable(const ReportContents& contents) {
    std::string text = "| Ratio | Of the medians | Of the best batches |\n|---|--:|--:|\n";
    for (const TimingRatio& ratio : contents.ratios) {
        const std::vector<double>& top = contents.timings[ratio.numerator].perCallMicroseconds;
        const std::vector<double>& bottom = contents.timings[ratio.denominator].perCallMicroseconds;
        // Divides the unrounded times: 0.14 over 0.06 gives "2.33", though both show as "0.1" in
        // the launch table.
        text += "| " + contents.launches[ratio.numerator].label + "/" + contents.launches[ratio.denominator].label +
                " | " + ratioCell(median(top), median(bottom)) + " | " + ratioCell(smallest(top), smallest(bottom)) +
                " |\n";
    }
    return text;
}

}  // namespace

// The newline added after the conditions makes an empty line, which keeps the table apart from the
// last bullet.
std::string markdownReport(const ReportContents& contents) {
    return "# " + contents.title + "\n\n" + conditionList(contents.conditions) + "\n" + launchTable(contents) + "\n" +
           ratioTable(contents);
}

}  // namespace vexa::benchmark

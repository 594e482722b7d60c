// Portable standard C++: this file includes no Windows header.
#include "benchmarks/core/markdown_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vexa::bench {

namespace {

// Headings and cells are UTF-8 ("µs", "–"); padding counts characters, not bytes.
std::size_t displayWidth(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; counting all others counts one per
    // character. "µs" is three bytes but gives 2.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
    }));
}

std::string padded(const std::string& text, std::size_t width, Alignment alignment) {
    const std::size_t shown = displayWidth(text);
    // The comparison comes first because the subtraction is unsigned: a text wider than the column
    // would otherwise ask for a huge padding.
    const std::string padding(width > shown ? width - shown : 0, ' ');
    return alignment == Alignment::Right ? padding + text : text + padding;
}

// GitHub needs three dashes in a rule; the colon marks the alignment.
constexpr std::size_t MinimumRuleWidth = 3;

}  // namespace

MarkdownTable::MarkdownTable(std::vector<TableColumn> columns) : columns_(std::move(columns)) {}

void MarkdownTable::addRow(std::vector<std::string> cells) {
    // Every stored row has exactly one cell per column. columnWidths and renderRow index by column
    // without a check and rely on this.
    cells.resize(columns_.size());
    rows_.push_back(std::move(cells));
}

std::vector<std::size_t> MarkdownTable::columnWidths() const {
    std::vector<std::size_t> widths;
    for (const TableColumn& column : columns_) {
        // Starting from the heading gives every column a width even when there are no rows, and
        // never less than the rule needs.
        widths.push_back(std::max(MinimumRuleWidth, displayWidth(column.heading)));
    }
    for (const std::vector<std::string>& row : rows_) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    return widths;
}

// `cells` and `widths` must each have at least one entry per column.
std::string MarkdownTable::renderRow(const std::vector<std::string>& cells,
                                     const std::vector<std::size_t>& widths) const {
    std::string line = "|";
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        line += ' ' + padded(cells[column], widths[column], columns_[column].alignment) + " |";
    }
    return line + '\n';
}

std::string MarkdownTable::renderRule(const std::vector<std::size_t>& widths) const {
    std::string line = "|";
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        const bool right = columns_[column].alignment == Alignment::Right;
        // The colon takes the place of a padding space, so the rule is as long as the other lines.
        // At width 5, right alignment gives " -----:|" and left gives ":----- |", both 8
        // characters like a padded cell.
        line += (right ? " " : ":") + std::string(widths[column], '-') + (right ? ":|" : " |");
    }
    return line + '\n';
}

std::string MarkdownTable::render() const {
    // Widths depend on all rows, so they are settled before the first line is rendered.
    const std::vector<std::size_t> widths = columnWidths();
    std::vector<std::string> headings;
    for (const TableColumn& column : columns_) {
        headings.push_back(column.heading);
    }
    std::string table = renderRow(headings, widths) + renderRule(widths);
    for (const std::vector<std::string>& row : rows_) {
        table += renderRow(row, widths);
    }
    return table;
}

std::string fixedPoint(double value, int decimals) {
    char text[64];
    // snprintf stays within the buffer and always ends the text with a null; 12.5 with 2 decimals
    // gives "12.50".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace vexa::bench

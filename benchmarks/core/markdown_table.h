// Portable standard C++: this file includes no Windows header.
//
// GitHub-flavoured markdown tables whose columns line up in plain text too,
// and the texts of their cells.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::bench {

enum class Alignment { Left, Right };

struct TableColumn {
    std::string heading;
    Alignment alignment = Alignment::Right;
};

class MarkdownTable {
public:
    explicit MarkdownTable(std::vector<TableColumn> columns);

    // One cell per column; missing cells stay empty, extra ones are dropped.
    void addRow(std::vector<std::string> cells);

    std::string render() const;

private:
    std::vector<std::size_t> columnWidths() const;
    std::string renderRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) const;
    std::string renderRule(const std::vector<std::size_t>& widths) const;

    std::vector<TableColumn> columns_;
    std::vector<std::vector<std::string>> rows_;
};

// `value` with exactly `decimals` digits after the point.
std::string fixedPoint(double value, int decimals);

// What a cell shows for a value that could not be measured.
inline constexpr const char* NotMeasured = "–";

}  // namespace vexa::bench

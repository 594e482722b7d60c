// One adapter per parser, so that timing and metering treat all alike. Each
// adapter's parse() is exactly what is timed; making a fresh document before
// it and destroying the result after it are not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::bench {

// The parsers that the report singles out: the reader, and the two it is
// set against in the ratio columns and the size table.
inline constexpr const char* OursName = "ours";
inline constexpr const char* PugixmlName = "pugixml";
inline constexpr const char* RapidxmlName = "rapidxml";

class BenchParser {
public:
    virtual ~BenchParser() = default;

    virtual std::string_view name() const = 0;
    // Untimed: a fresh document for the next parse.
    virtual void prepare() = 0;
    // Timed. The text has its terminating NUL after text.size() bytes, which
    // only the parsers that want one read. False when the parser rejects it.
    virtual bool parse(const std::string& nulTerminatedText) = 0;
    // Untimed: destroys what the parse made.
    virtual void release() = 0;
    // Why the last parse returned false; read before release().
    virtual std::string rejection() const = 0;
};

// The reader first, then the comparators in the order of the report's columns.
std::vector<std::unique_ptr<BenchParser>> makeParsers();

// The comparator libraries' versions, for the report.
std::string comparatorVersions();

// What each adapter's parse() includes, for the report.
std::string timedWorkDescription();

// Element counts from two independent readers, so that a reader that builds
// a different tree than pugixml shows in the report; -1 when the parser
// rejects the text.
std::int64_t countElementsWithOurs(const std::string& nulTerminatedText);
std::int64_t countElementsWithPugixml(const std::string& nulTerminatedText);

}  // namespace vexa::bench

// One adapter per parser, so that timing and metering treat all alike, in
// the two ways a program parses: into a new document each time, or again
// into a document (a pool, a parser) that it keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::bench {

// The parsers that the report singles out: the reader, and the two it is
// set against in the ratio columns.
inline constexpr const char* OursName = "ours";
inline constexpr const char* PugixmlName = "pugixml";
inline constexpr const char* RapidxmlName = "rapidxml";

class BenchParser {
public:
    virtual ~BenchParser() = default;

    virtual std::string_view name() const = 0;
    // Untimed: a new document (or pool, or parser) for the parses to come.
    virtual void makeDocument() = 0;
    // Timed: parses into the document made last, whatever an earlier parse
    // left in it, and so drops that earlier tree. The text has its NUL after
    // text.size() bytes, which only the parsers that want one read. False
    // when the parser rejects it.
    virtual bool parse(const std::string& nulTerminatedText) = 0;
    // Untimed: frees a result that the parse handed out apart from the
    // document, as libxml2's xmlDoc is; most parsers have none.
    virtual void dropResult() {}
    // Untimed: the document and everything in it.
    virtual void dropDocument() = 0;
    // Why the last parse returned false; read before dropDocument().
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

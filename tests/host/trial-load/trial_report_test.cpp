// The trial load's report as the child writes it and explain reads it back.
// Its fields carry names that a module's tables give, which may hold any byte
// but NUL: none may split a field or a record, or make up a record of its own.
#include "host/win32/trial_load_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::host::trial_load {
namespace {

using Record = std::vector<std::string>;

std::vector<Record> roundTrip(const std::vector<Record>& written) {
    std::string text;
    for (const Record& record : written) {
        text += recordLine(record);
    }
    return reportRecords(text);
}

TEST(TrialReport, EachRecordReadsBackWithItsFields) {
    const std::vector<Record> written = {{Step, "load"}, {Loaded, "C:\\Install\\P.dll"}, {FactoryFound}, {End}};
    EXPECT_EQ(roundTrip(written), written);
}

struct HostileField {
    const char* name;
    std::string field;
    // What the line says in its place: the name as a person can read it.
    std::string readBack;
};

TEST(TrialReport, NoByteOfANameSplitsOrAddsARecord) {
    const HostileField cases[] = {
        {"a tab", "Run\tPlugin", "Run Plugin"},
        {"a line end", std::string("Run\n") + End, std::string("Run ") + End},
        {"a carriage return", "Run\r", "Run "},
        {"a record of its own", std::string("x\n") + Crash + "\tboom", std::string("x ") + Crash + " boom"},
        {"bytes that are no text", "\x01\xFF\x7F", "\x01\xFF\x7F"},
    };
    for (const HostileField& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const std::vector<Record> read = roundTrip({{FunctionMissing, "P.dll", "H.dll", hostile.field}, {End}});
        const std::vector<Record> expected = {{FunctionMissing, "P.dll", "H.dll", hostile.readBack}, {End}};
        EXPECT_EQ(read, expected);
    }
}

}  // namespace
}  // namespace vexa::host::trial_load

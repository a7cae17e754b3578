/*
 * Checks how a parameter line is split into named values: commas, blanks and tabs separate the
 * entries, and names are found whatever their case. The tests parse a line or a list of arguments
 * into a ParameterSet and then query it by name; another parse replaces what was there.
 */
#include "platform/kernel/Kernel.h"
#include "platform/kernel/ParameterSet.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kernel::ParameterSet;

TEST(ParameterSet, ReadsNamedValuesInEitherForm)
{
    struct Case {
        const char* line;
        const char* name;
        std::optional<QString> value;  // none: not present
    };
    // The first = ends the name, so KEY=a=b gives a=b. With a repeated name the first value wins,
    // and a name must match whole: SIDX does not answer for SID.
    const Case cases[] = {
        {"SID=4711,ZRVLOG=Y", "ZRVLOG", "Y"},
        {"SID=4711,ZRVLOG=Y", "SID", "4711"},
        {"ZRVLOG=Y SID=4711", "SID", "4711"},
        {"ZRVLOG=Y\tSID=4711", "SID", "4711"},
        {"  SID=4711 , PoRt=9001  ", "PoRt", "9001"},
        {"zrvlog=Y", "ZRVLOG", "Y"},
        {"SID=4711,PoRt=9001", "port", "9001"},
        {"SID=4711,PoRt=9001", "PORT", "9001"},
        {"SID=,ZRVLOG=Y", "SID", ""},
        {"ZRVLOG=Y SID=", "SID", ""},
        {"SID", "SID", ""},
        {"KEY=a=b", "KEY", "a=b"},
        {"SID=1,SID=2", "SID", "1"},
        {"sid=1 SID=2", "SID", "1"},
        {"SIDX=5", "SID", std::nullopt},
        {"XSID=5", "SID", std::nullopt},
        {"", "SID", std::nullopt},
        {"ZRVLOG=Y", "SID", std::nullopt},
    };
    for (const Case& c : cases) {
        ParameterSet p;
        p.ParseLine(c.line);
        // Value gives an empty text both for "SID=" and for an absent name, so ValuePresent is
        // what tells them apart.
        EXPECT_EQ(p.ValuePresent(c.name), c.value.has_value()) << c.line << " / " << c.name;
        EXPECT_EQ(p.Value(c.name), c.value.value_or(QString())) << c.line << " / " << c.name;
    }
}

TEST(ParameterSet, KeepsTheWholeLineAndCountsDistinctNames)
{
    ParameterSet p;
    p.Parse({"SID=4711,ZRVLOG=Y", "PoRt=9001", "sid=9"});
    EXPECT_EQ(p.WholeLine(), "SID=4711,ZRVLOG=Y PoRt=9001 sid=9");
    // SID, ZRVLOG and PoRt; sid=9 repeats SID and adds nothing to the count.
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Value("SID"), "4711");

    // A second parse starts over.
    p.ParseLine("A=1");
    EXPECT_EQ(p.WholeLine(), "A=1");
    EXPECT_FALSE(p.ValuePresent("SID"));
    EXPECT_EQ(p.Count(), 1);
}

TEST(ParameterSet, TheKernelHasOneCommandLine)
{
    EXPECT_EQ(&kernel::CommandLineParms(), &kernel::CommandLineParms());
}

}  // namespace

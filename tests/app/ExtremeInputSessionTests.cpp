#include "ScriptedSession.h"

#include <cstdlib>
#include <fstream>

namespace brenzo::testing {

namespace {

// A session that does not end within this many real seconds has hung.
const std::string hangGuard = "timeout 300 ";

}

TEST_F(ScriptedSession, APositionOfAnySizePrintsEveryDigit)
{
    auto session = run("location 0 0 1e200\n"
                       "location 0 0 1e200 0 10\n"
                       "quit\n");
    EXPECT_EQ(session.status, 0) << log();
    ASSERT_EQ(session.lines.size(), 2u);
    std::string prefix = "location services on, not-determined, significant changes available, at 0.00000,0.00000 \u00B1";
    for (auto& line : session.lines) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        auto accuracy = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        EXPECT_EQ(accuracy.size(), 200u);
        EXPECT_EQ(std::strtod(accuracy.c_str(), nullptr), 1e200);
    }
    EXPECT_TRUE(session.lines[0].ends_with("8 m")) << session.lines[0];
    EXPECT_TRUE(session.lines[1].ends_with("8 m, altitude 0 \u00B110 m")) << session.lines[1];
}

TEST_F(ScriptedSession, TheVirtualClockRunsOnAfterACenturyOfUptime)
{
    std::string script;
    for (int year = 0; year < 100; ++year)
        script += "wait 31536000\n";
    script += "wait 2592000.501\n"
              "tap 55 68\n"
              "wait 1\n"
              "tree\n"
              "press \"Cancel\"\n"
              "wait 0.7\n"
              "quit\n";
    m_shellPrefix = hangGuard;
    auto session = run(script);
    EXPECT_EQ(session.status, 0) << log();
    EXPECT_TRUE(session.containsLine("controller=PeopleListViewController"));
}

TEST_F(ScriptedSession, AHomeWhosePreferencesCannotBeWrittenEndsCleanly)
{
    std::filesystem::create_directories(home() / "Library");
    std::ofstream(home() / "Library" / "Preferences") << "not a folder";
    auto session = run("wait 1\nquit\n");
    EXPECT_EQ(session.status, 0) << log();
    EXPECT_NE(log().find("User defaults: cannot write"), std::string::npos);
}

}

/*
 * Runs the real binary headless through the shell and checks that the JSON it leaves holds a
 * canvas array and a time near the requested one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

// `moto --dump-ui FILE --at SECONDS` writes the interface tree once that time is reached.
TEST(DumpUiFlag, WritesTheShownWidgetsAtTheGivenTime) {
    std::string dir = ::testing::TempDir();
    std::string out = dir + "moto_dump_ui.json";
    // A file left by an earlier run would pass the open check below even if this run wrote
    // nothing.
    std::remove(out.c_str());
    std::string cmd = std::string(MOTO_BIN_DIR) + "/moto --headless --prefs " + dir + "moto_dump_ui.db" +
                      " --dump-ui " + out + " --at 0.25 --seconds 0.5 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    ASSERT_TRUE(in) << "no dump written";
    auto j = nlohmann::json::parse(in);
    EXPECT_TRUE(j["canvases"].is_array());
    EXPECT_NEAR(j["time"].get<double>(), 0.25, 0.02);
}

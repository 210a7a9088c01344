/*
 * Checks the game's command line, its timed input scripts and its step-by-step control input in
 * two ways. Some tests call the parsers directly and look at the parsed result or the error
 * message. The others start the built game as a child process through RunMoto and judge it by its
 * exit code, its standard output and the files it leaves. Runs within one test share a preferences
 * store on disk, so their order matters: one run writes what a later one dumps. File names carry
 * the process id, which keeps test processes running side by side apart.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/Options.h"

namespace {

// The list leaves out the program's name, so an empty one stands for a plain start. err is
// overwritten on success too, which clears a message left there by an earlier call.
std::optional<app::Options> Parse(std::vector<std::string> args, std::string* err = nullptr) {
    std::string e;
    auto o = app::ParseOptions(args, e);
    if (err) *err = e;
    return o;
}

// Runs the built game with arguments; returns exit code and standard output.
int RunMoto(const std::string& args, std::string* out = nullptr) {
    // The command goes through the shell, which splits args at spaces, so a value with a space in
    // it needs quotes of its own. Error output is dropped and never reaches out.
    std::string cmd = std::string(MOTO_BIN_DIR) + "/moto " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    std::string text;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    // Waits for the game to end, which is why the output is read to its end first: a child facing
    // a full pipe that nobody reads would hang.
    int status = pclose(p);
    if (out) *out = text;
    // A game ended by a signal has no exit code; -1 lies outside the 0 to 255 of real ones, so it
    // cannot be taken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CommandLine, AcceptsTheDocumentedFlags) {
    auto o = Parse({"--headless", "--frame-dt", "0.02", "--seconds", "3", "--seed", "7", "--scene", "CenaPlay",
                    "--pref-int", "IdBike=2", "--pref-float", "Money=1.5", "--pref-string", "playername=Zé=1",
                    "--screenshot", "a.png", "--at", "2"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->headless);
    EXPECT_FLOAT_EQ(o->frameDt, 0.02f);
    EXPECT_FLOAT_EQ(*o->seconds, 3);
    EXPECT_EQ(*o->seed, 7u);
    EXPECT_EQ(o->scene, "CenaPlay");
    ASSERT_EQ(o->prefs.size(), 3u);
    // Preferences keep the order of the command line, whatever their type, so the string is third.
    // It is split at the first equals sign only: playername=Zé=1 gives the value Zé=1.
    EXPECT_EQ(o->prefs[2].key, "playername");
    EXPECT_EQ(o->prefs[2].value, "Zé=1");
    EXPECT_FLOAT_EQ(*o->screenshotAt, 2);
    // The order is left, top, right, bottom, and fractions are allowed.
    auto insets = Parse({"--safe-insets", "110,0,60.5,8"});
    ASSERT_TRUE(insets);
    EXPECT_FLOAT_EQ(insets->safeLeft, 110);
    EXPECT_FLOAT_EQ(insets->safeTop, 0);
    EXPECT_FLOAT_EQ(insets->safeRight, 60.5f);
    EXPECT_FLOAT_EQ(insets->safeBottom, 8);
    // The window: a phone's shape, the whole display, or the older name of the flag.
    auto phone = Parse({"--window", "2340x1080"});
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->width, 2340);
    EXPECT_EQ(phone->height, 1080);
    EXPECT_TRUE(phone->windowGiven);
    EXPECT_FALSE(phone->fullscreen);
    auto whole = Parse({"--window", "fullscreen"});
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->fullscreen);
    auto older = Parse({"--size", "1600x720"});
    ASSERT_TRUE(older);
    EXPECT_EQ(older->width, 1600);
    // Tells a size that was asked for from the default one.
    EXPECT_FALSE(Parse({})->windowGiven);
}

// Several rows are wrong only in combination: --screenshot and --at need each other, and
// fullscreen goes with --window but neither with --size nor with --headless. 1e99 is a valid
// number but too large for a float, whose limit is about 3.4e38.
TEST(CommandLine, RefusesBadFlagsAndValuesWithAMessage) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--seconds"},
        {"--seconds", "-1"},
        {"--seconds", "abc"},
        {"--frame-dt", "0"},
        {"--frame-dt", "nan"},
        {"--seed", "-3"},
        {"--seed", "1x"},
        {"--pref-int", "A=x"},
        {"--pref-int", "=3"},
        {"--pref-float", "B=1e99"},
        {"--pref-string", "novalue"},
        {"--screenshot", "a.png"},
        {"--at", "1"},
        {"--size", "10x10"},
        {"--window", "2340"},
        {"--window", "2340x"},
        {"--window", "0x1080"},
        {"--size", "fullscreen"},
        {"--headless", "--window", "fullscreen"},
        {"--safe-insets", "1,2,3"},
        {"--safe-insets", "1,2,3,4,5"},
        {"--safe-insets", "-1,0,0,0"},
        {"--safe-insets", "a,0,0,0"},
    };
    for (auto& args : bad) {
        std::string err;
        EXPECT_FALSE(Parse(args, &err)) << args[0];
        EXPECT_FALSE(err.empty()) << args[0];
    }
}

TEST(CommandLine, GameStoresPrefsBeforeTheFirstSceneAndDumpsThem) {
    std::string file = testing::TempDir() + "cli-prefs-" + std::to_string(getpid()) + ".sqlite";
    std::filesystem::remove(file);
    std::string out;
    ASSERT_EQ(RunMoto("--prefs " + file + " --pref-int IdBike=3 --pref-string playername=Ana --headless --seconds 0.1"), 0);
    // A second process adds Money and dumps the store, so finding IdBike and Ana in its output
    // proves that the first run wrote them to disk.
    ASSERT_EQ(RunMoto("--prefs " + file + " --pref-float Money=12.35 --dump-prefs", &out), 0);
    EXPECT_NE(out.find("\"IdBike\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"kind\": \"int\""), std::string::npos);
    EXPECT_NE(out.find("12.35"), std::string::npos);
    EXPECT_NE(out.find("\"Ana\""), std::string::npos);
    EXPECT_EQ(RunMoto("--prefs " + file + " --what"), 2);
    EXPECT_EQ(RunMoto("--prefs " + file + " --headless --scene Nowhere --seconds 0.1"), 2);
    EXPECT_EQ(RunMoto("--help", &out), 0);
    EXPECT_NE(out.find("--pref-string"), std::string::npos);
    std::filesystem::remove(file);
}

#include "app/Script.h"

// Events are sorted by time, not by their place in the text, and comment and blank lines give
// none. Names may hold spaces: in "key Left Shift down" the last word is the state and what lies
// before it is the key. A carriage return at the end of a line does no harm.
TEST(Script, ParsesEventsInTimeOrderAndRefusesBadLines) {
    std::string err;
    auto events = app::ParseScript("# warm up\n2.5 release Forward\n0 press Forward\n\n1 key Left Shift down\n"
                                   "1.5 tap Trick 1\n3 key W up\r\n",
                                   err);
    ASSERT_TRUE(events) << err;
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].target, "Forward");
    EXPECT_EQ((*events)[0].kind, app::ScriptEvent::Kind::Press);
    EXPECT_EQ((*events)[1].target, "Left Shift");
    EXPECT_EQ((*events)[1].kind, app::ScriptEvent::Kind::KeyDown);
    EXPECT_EQ((*events)[2].target, "Trick 1");
    EXPECT_EQ((*events)[4].kind, app::ScriptEvent::Kind::KeyUp);
    app::ScriptPlayer player(*events);
    // Due hands out each event once, up to and including the given time: 0 s first, then 1 and 1.5
    // s, then 2.5 and 3 s.
    EXPECT_EQ(player.Due(0.5).size(), 1u);
    EXPECT_EQ(player.Due(1.5).size(), 2u);
    EXPECT_EQ(player.Due(10).size(), 2u);
    EXPECT_TRUE(player.finished());

    auto focus = app::ParseScript("4 focus lost\n5 focus gained\n", err);
    ASSERT_TRUE(focus) << err;
    EXPECT_EQ((*focus)[0].kind, app::ScriptEvent::Kind::FocusLost);
    EXPECT_EQ((*focus)[1].kind, app::ScriptEvent::Kind::FocusGained);

    for (const char* bad : {"x press Forward", "-1 press A", "1 jump A", "1 press", "1 key W sideways", "1 key down",
                            "1 key Hyperspace down", "1 focus", "1 focus sideways"}) {
        EXPECT_FALSE(app::ParseScript(std::string("0 press A\n") + bad + "\n", err)) << bad;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    }
}

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Control.h"

TEST(Control, ParsesStepsAndRefusesBadLines) {
    std::string err;
    auto s = app::ParseControlStep(R"({"hold":["Forward","Wheelie"],"frames":6})", err);
    ASSERT_TRUE(s) << err;
    EXPECT_EQ(s->hold, (std::vector<std::string>{"Forward", "Wheelie"}));
    EXPECT_EQ(s->frames, 6);
    EXPECT_FALSE(s->hasStick);
    s = app::ParseControlStep(R"({"stick":[2,-0.5]})", err);
    ASSERT_TRUE(s) << err;
    // A step that gives no frame count runs one frame.
    EXPECT_EQ(s->frames, 1);
    EXPECT_FLOAT_EQ(s->stickX, 1);  // clamped to the stick's range
    EXPECT_FLOAT_EQ(s->stickY, -0.5f);
    for (const char* bad : {"", "[]", "{\"hold\":\"Forward\"}", "{\"hold\":[3]}", "{\"frames\":0}",
                            "{\"frames\":1.5}", "{\"frames\":100001}", "{\"stick\":[1]}", "{\"holds\":[]}"}) {
        EXPECT_FALSE(app::ParseControlStep(bad, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

// Five lines go in and four reports come out, as the blank line gets no answer. Sixty frames make
// 1.0 s, so a frame is 1/60 s, and the six of the last step bring the time to 1.1 s.
TEST(Control, LockstepRunAnswersEachStepWithAReportLine) {
    const std::string base = testing::TempDir() + "control-" + std::to_string(getpid());
    {
        // The enclosing block closes the stream, so the steps are on disk before the game opens
        // the file.
        std::ofstream steps(base + ".jsonl");
        steps << R"({"hold":["Forward"],"frames":60})"
              << "\n"
              << "not json\n"
              << R"({"hold":["NoSuchControl"],"frames":1})"
              << "\n"
              << "\n"
              << R"({"hold":["w","Wheelie"],"frames":6})"
              << "\n";
    }
    std::string out;
    ASSERT_EQ(RunMoto("--headless --scene TestTrack --prefs " + base + ".sqlite --control " + base + ".jsonl",
                      &out),
              0);
    std::vector<nlohmann::json> lines;
    size_t at = 0;
    // Each line of standard output must be JSON, because parse throws on anything else; a stray
    // log line there would fail the test.
    for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(nlohmann::json::parse(out.substr(at, nl - at)));
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_NEAR(lines[0]["t"].get<double>(), 1.0, 1e-3);
    EXPECT_FLOAT_EQ(lines[0]["accel"].get<float>(), 2);
    EXPECT_GT(lines[0]["speed"].get<float>(), 1);
    EXPECT_TRUE(lines[1].contains("error"));
    EXPECT_NE(lines[2]["error"].get<std::string>().find("NoSuchControl"), std::string::npos);
    // A bad line runs no frames; the wheelie control is hidden in the joystick layout, so its key
    // is held, and counts as throttle as in the other layout.
    EXPECT_NEAR(lines[3]["t"].get<double>(), 1.1, 1e-3);
    EXPECT_FLOAT_EQ(lines[3]["accel"].get<float>(), 4);
    std::filesystem::remove(base + ".jsonl");
    std::filesystem::remove(base + ".sqlite");
}

TEST(CommandLine, ControlNeedsHeadlessAndLogLevelANamedLevel) {
    std::string err;
    EXPECT_FALSE(Parse({"--control", "-"}, &err));
    EXPECT_NE(err.find("--headless"), std::string::npos);
    EXPECT_TRUE(Parse({"--headless", "--control", "-"}));
    EXPECT_FALSE(Parse({"--log-level", "loud"}, &err));
    auto o = Parse({"--log-level", "debug"});
    ASSERT_TRUE(o);
    EXPECT_EQ(*o->logLevel, "debug");
}

// Bad stores and scripts end the run with a message and a non-zero exit, and change nothing.
TEST(CommandLine, BadStoresAndScriptsExitNonZeroAndMoveNothing) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / ("cli-bad-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string store = (dir / "prefs.sqlite").string();
    // Begins with a space because it is appended to other arguments.
    const std::string run = " --headless --scene TestTrack --seconds 0.5";
    // A folder, a missing folder.
    EXPECT_EQ(RunMoto("--prefs " + (dir / "folder").string() + run), 2);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(RunMoto("--prefs " + (dir / "nowhere" / "p.sqlite").string() + run), 2);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    // Dumping a corrupt store reports it and leaves the file where it is.
    { std::ofstream(store) << std::string(5000, 'x'); }
    EXPECT_NE(RunMoto("--prefs " + store + " --dump-prefs"), 0);
    // The size is unchanged, so the dump neither replaced the file with a new store nor moved it
    // away.
    EXPECT_EQ(fs::file_size(store), 5000u);
    fs::remove(store);
    // Dumping a store that does not exist creates nothing.
    std::string out;
    EXPECT_EQ(RunMoto("--prefs " + store + " --dump-prefs", &out), 0);
    EXPECT_EQ(out, "{}\n");
    EXPECT_FALSE(fs::exists(store));
    // A requested setting that cannot be stored (an immutable store).
    ASSERT_EQ(RunMoto("--prefs " + store + " --pref-int IdBike=1 --dump-prefs"), 0);
    // Setting the immutable flag takes root rights and a file system that supports it; elsewhere
    // the command fails and this part is skipped.
    if (std::system(("chattr +i '" + store + "' 2>/dev/null").c_str()) == 0) {
        EXPECT_EQ(RunMoto("--prefs " + store + " --pref-int IdBike=2" + run), 2);
        EXPECT_EQ(RunMoto("--prefs " + store + " --dump-prefs", &out), 0);
        EXPECT_NE(out.find("\"value\": 1"), std::string::npos) << out;
        // The flag has to come off again, or remove_all at the end could not delete the store and
        // would throw. The checks above are EXPECTs, which carry on after a failure, so this line
        // is still reached.
        std::system(("chattr -i '" + store + "'").c_str());
    }
    // A script naming a control no object has; a script that is a folder.
    { std::ofstream(dir / "bad.txt") << "0.1 press Foward\n"; }
    // The misspelt name is the point here. An unknown control ends the run with 3, while a script
    // that cannot be read gives 2.
    EXPECT_EQ(RunMoto("--prefs " + store + run + " --script " + (dir / "bad.txt").string()), 3);
    EXPECT_EQ(RunMoto("--prefs " + store + run + " --script " + (dir / "folder").string()), 2);
    // A control that exists but is hidden now only warns (the respawn button shows after a fall).
    { std::ofstream(dir / "hidden.txt") << "0.1 tap Respawn\n"; }
    EXPECT_EQ(RunMoto("--prefs " + store + run + " --script " + (dir / "hidden.txt").string()), 0);
    fs::remove_all(dir);
}

// Scripts that drive the whole game from the launch scene: typing into text fields, and a run
// that answers the consent, steps the garage, names the rider, plays and rides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Script.h"

namespace {

// Runs the game through the shell and returns its output and errors as one text, so callers can
// search the log too. The exit code goes to *code, or -1 when the pipe can't be opened or the
// shell doesn't exit normally.
std::string RunGame(const std::string& args, int* code) {
    // Any free port for the local game, so tests run side by side; no browser opens.
    std::string cmd =
        "MOTO_LOCAL_PORT=0 MOTO_URL_OPENER=true " + std::string(MOTO_BIN_DIR) + "/moto " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    std::string text;
    size_t n;
    while (p && (n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    int status = p ? pclose(p) : -1;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

}  // namespace

TEST(Script, TypeAndClearLinesNameAFieldAndCarryTheRestAsText) {
    std::string err;
    // The text has two spaces before it and one after. Those at the ends are dropped, while those
    // between the words stay.
    auto events = app::ParseScript("1 type Nome  Zé da Silva \n2 clear Nome\n", err);
    ASSERT_TRUE(events) << err;
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].kind, app::ScriptEvent::Kind::Type);
    EXPECT_EQ((*events)[0].target, "Nome");
    EXPECT_EQ((*events)[0].text, "Zé da Silva");
    EXPECT_EQ((*events)[1].kind, app::ScriptEvent::Kind::Clear);
    EXPECT_EQ((*events)[1].target, "Nome");
    // A type line needs both a field and a text, a clear line just a field. The error has to name
    // the line, counted from 1.
    for (const char* bad : {"1 type Nome", "1 type", "1 clear"}) {
        EXPECT_FALSE(app::ParseScript(bad, err)) << bad;
        EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    }
}

TEST(Script, ChooseAndPickLinesNameAControlAndCarryTheirNumbers) {
    std::string err;
    // Choose takes one number and pick takes three, kept in the order written, so values[1] of the
    // pick is 0.4.
    auto events = app::ParseScript("1 choose SlotCor 1\n2 pick SeletorCor 0.2 0.4 1\n", err);
    ASSERT_TRUE(events) << err;
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].kind, app::ScriptEvent::Kind::Choose);
    EXPECT_EQ((*events)[0].target, "SlotCor");
    EXPECT_FLOAT_EQ((*events)[0].values[0], 1);
    EXPECT_EQ((*events)[1].kind, app::ScriptEvent::Kind::Pick);
    EXPECT_EQ((*events)[1].target, "SeletorCor");
    EXPECT_FLOAT_EQ((*events)[1].values[1], 0.4f);
    for (const char* bad :
         {"1 choose SlotCor", "1 choose", "1 pick SeletorCor 1 0", "1 pick SeletorCor 1 0 x",
          "1 pick SeletorCor 1 0 0 0", "1 pick SeletorCor nan 0 0"}) {
        // Too few numbers, too many, a word in place of a number and nan are each refused; nan
        // matters because number parsers commonly accept it.
        EXPECT_FALSE(app::ParseScript(bad, err)) << bad;
        EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    }
}

TEST(ShellScript, FromTheLaunchSceneThroughConsentGarageNameAndPlayToARide) {
    // The process id keeps runs that share the temporary folder from using each other's files.
    std::string base = testing::TempDir() + "shell-run-" + std::to_string(getpid());
    // Preferences left by an earlier process with the same id would carry its answers into this
    // run, which has to begin with none saved.
    std::filesystem::remove(base + ".sqlite");
    {
        // The inner scope closes the stream, so the script is fully on disk before the game opens
        // it.
        std::ofstream s(base + ".txt");
        // Times are real seconds: the consent prompt stops game time, the script goes on.
        s << "1.5 tap Aceitar\n"
             "3 tap FecharPainel\n"
             "3.2 tap Proximo\n"
             "3.4 tap Selecionar\n"
             "3.6 clear Nome\n"
             "3.8 type Nome João\n"
             "4 tap SalvarNome\n"
             "4.2 tap Jogar\n"
             "6 press Forward\n"
             "9 release Forward\n";
    }
    int code = -1;
    // Forward is held from 6 s to 9 s, and the run ends at 10 s, soon enough after the release for
    // the bike to be still moving in the last report line.
    std::string log = RunGame("--headless --scene 0 --prefs " + base + ".sqlite --script " + base +
                                  ".txt --report " + base + ".jsonl --seconds 10",
                              &code);
    ASSERT_EQ(code, 0) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    // A second process reads the same store, so what it prints was saved to disk and not just held
    // in the first run's memory.
    std::string prefs = RunGame("--prefs " + base + ".sqlite --dump-prefs", &code);
    for (const char* want : {"\"npa\"", "\"IdBike\"", "\"Mode\"", "\"João\""})
        EXPECT_NE(prefs.find(want), std::string::npos) << want << "\n" << prefs;
    std::ifstream report(base + ".jsonl");
    std::string line, last;
    int lines = 0;
    while (std::getline(report, line)) last = line, ++lines;
    EXPECT_GT(lines, 20);
    // The bike got going: the last line's speed is well above walking pace.
    auto at = last.find("\"speed\":");
    ASSERT_NE(at, std::string::npos) << last;
    // The key with its quotes and colon is 8 characters long, so the number starts at + 8; stod
    // stops at the first character that can't belong to it.
    EXPECT_GT(std::stod(last.substr(at + 8)), 5.0) << last;
    for (const char* ext : {".sqlite", ".txt", ".jsonl"}) std::filesystem::remove(base + ext);
}

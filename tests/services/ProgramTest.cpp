// The program's command line, its secret file, and the glue the game uses to go through the relay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ServiceProcess.h"
#include "services/client/RelayGlue.h"

namespace {

TEST(ServicesProgram, HelpListsEveryFlagAndUnknownFlagsAreRefused) {
    std::string dir = testsvc::TempDir("help");
    testsvc::Process help;
    ASSERT_TRUE(help.Start({std::string(MOTO_BIN_DIR) + "/moto-services", "--help"}, dir + "/help.log"));
    std::smatch m;
    ASSERT_TRUE(help.WaitFor("--log-level", m));
    std::string text = help.Log();
    for (const char* flag :
         {"--listen", "--relay-port", "--store", "--secret-file", "--http", "--threads", "--signin-rate",
          "--request-rate", "--join-rate", "--relay-idle-ms", "--relay-alone-ms"})
        EXPECT_NE(text.find(flag), std::string::npos) << flag;
    EXPECT_EQ(help.Stop(), 0);

    testsvc::Process wrong;
    ASSERT_TRUE(
        wrong.Start({std::string(MOTO_BIN_DIR) + "/moto-services", "--no-such-flag"}, dir + "/wrong.log"));
    ASSERT_TRUE(wrong.WaitFor("unknown flag", m));
    for (int i = 0; i < 200 && wrong.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(wrong.Stop(), 2);
    std::filesystem::remove_all(dir);
}

TEST(ServicesProgram, GeneratedSecretIsOwnerOnlyAndNeverLogged) {
    std::string dir = testsvc::TempDir("secret");
    {
        testsvc::Services s;
        ASSERT_TRUE(s.Start(dir, "memory")) << s.process.Log();
        struct stat st {};
        ASSERT_EQ(stat((dir + "/secret").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream f(dir + "/secret");
        std::string secret;
        f >> secret;
        EXPECT_EQ(secret.size(), 64u);
        EXPECT_EQ(s.process.Stop(), 0);
        EXPECT_EQ(s.process.Log().find(secret), std::string::npos) << "the secret reached the log";
        // A second start reads the same secret back.
        testsvc::Services again;
        ASSERT_TRUE(again.Start(dir, "memory", {}, "again"));
        std::ifstream g(dir + "/secret");
        std::string same;
        g >> same;
        EXPECT_EQ(same, secret);
        EXPECT_EQ(again.process.Stop(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(ServicesProgram, AnUnreachableStoreStopsTheStartWithAClearError) {
    std::string dir = testsvc::TempDir("nostore");
    uint16_t closed = testsvc::FreePort();
    // The second names credentials, which the error line must not repeat.
    for (std::string url : {"redis://127.0.0.1:" + std::to_string(closed),
                            "redis://operator:hunter2pass@127.0.0.1:" + std::to_string(closed)}) {
        testsvc::Process p;
        ASSERT_TRUE(p.Start({std::string(MOTO_BIN_DIR) + "/moto-services", "--listen", "127.0.0.1:0",
                             "--relay-port", "0", "--secret-file", dir + "/secret", "--store", url},
                            dir + "/log"));
        std::smatch m;
        EXPECT_TRUE(p.WaitFor("ERROR cannot use the store", m)) << p.Log();
        for (int i = 0; i < 300 && p.Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(p.Stop(), 1);
        EXPECT_EQ(p.Log().find("hunter2pass"), std::string::npos) << p.Log();
    }
    std::filesystem::remove_all(dir);
}

TEST(RelayGlue, AllocationsBecomeRelayServerDataAndHooks) {
    services::Allocation a;
    a.allocationId = "00112233445566778899aabbccddeeff";
    for (int i = 0; i < 16; ++i) a.allocationIdBytes.push_back(static_cast<uint8_t>(i * 17));
    a.relayHost = "127.0.0.1";
    a.relayPort = 7351;
    a.key.assign(32, 5);
    a.hostSecret.assign(32, 6);
    for (bool join : {false, true}) {
        a.isJoin = join;
        auto data = net::RelayServerData::FromAllocation(services::ToNetAllocation(a), "dtls");
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->isSecure);
        EXPECT_EQ(data->isHost, !join);
        auto hooks = services::MakeRelayHooks(*data, !join);
        EXPECT_TRUE(hooks.binding);
        EXPECT_TRUE(hooks.codec);
        auto plain = net::RelayServerData::FromAllocation(services::ToNetAllocation(a), "udp");
        ASSERT_TRUE(plain);
        EXPECT_FALSE(services::MakeRelayHooks(*plain, !join).codec);
    }
}

}  // namespace

// End-to-end: Help > Check updates... in the real korvella.exe, against the local version server
// (tests/update/version_server.py). The window's checker asks its fixed product address; Wine's
// WinInet is pointed at the local server as its proxy through the real registry (the Internet
// Settings the user's browser settings live in), so the product itself is unchanged. The server
// answers that address with the version written to its STATE.version file, only over https
// (through a CONNECT tunnel, with a certificate from a test authority this prefix trusts).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "support/korvella_process.h"
#include "support/test_authority.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using korvella::test::Box;
using korvella::test::Program;
using korvella::test::TestData;
using korvella::test::Wait;

namespace {

// How long the answer of an update check may take to show: beyond the check's own 60 s limit,
// after which it shows its warning.
constexpr DWORD kCheckLimitMs = 90000;

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// WinInet's proxy set to the local server for this scope, the user's values put back after.
class ProxyThroughServer {
public:
    explicit ProxyThroughServer(int port) {
        RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                        nullptr);
        DWORD size = sizeof enable_;
        hadEnable_ = RegQueryValueExA(key_, "ProxyEnable", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&enable_), &size) == ERROR_SUCCESS;
        char server[512] = "";
        size = sizeof server - 1;
        hadServer_ = RegQueryValueExA(key_, "ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(server),
                                      &size) == ERROR_SUCCESS;
        server_ = server;
        const DWORD on = 1;
        RegSetValueExA(key_, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        RegSetValueExA(key_, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(address.c_str()),
                       static_cast<DWORD>(address.size() + 1));
    }
    ~ProxyThroughServer() {
        if (hadEnable_)
            RegSetValueExA(key_, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable_), sizeof enable_);
        else
            RegDeleteValueA(key_, "ProxyEnable");
        if (hadServer_)
            RegSetValueExA(key_, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server_.c_str()),
                           static_cast<DWORD>(server_.size() + 1));
        else
            RegDeleteValueA(key_, "ProxyServer");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD enable_ = 0;
    bool hadEnable_ = false, hadServer_ = false;
    std::string server_;
};

int ServerPort() {
    std::ifstream state(TestData("update_server.state"));
    int port = 0;
    state >> port;
    return port;
}

void Publish(const std::string& version) {
    std::ofstream(TestData("update_server.state.version"), std::ios::trunc) << version << "\n";
}

TEST(EndToEnd, CheckUpdatesAsksAboutANewerVersionAndConfirmsTheLatest) {
    const int port = ServerPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(korvella::test::TrustVersionServerAuthority());
    ProxyThroughServer proxy(port);

    Program program;
    ASSERT_TRUE(program.Main());

    // A newer version: the question names it and the site; No leaves the window as it was.
    Publish("2.3.0.0");
    program.Command(IDM_CHECKUPDATES);
    Box box = program.WaitBox(kCheckLimitMs);
    ASSERT_TRUE(box.hwnd);
    EXPECT_EQ(box.caption, "Confirm");
    EXPECT_EQ(box.text, "There's a new version 2.3.0.0 of this program\r\navaliable at: www.quorvane.com\r\n"
                        "Do you wan't to download it now ?");
    EXPECT_TRUE(GetDlgItem(box.hwnd, IDYES));
    EXPECT_TRUE(GetDlgItem(box.hwnd, IDNO));
    program.Answer(box, IDNO);
    EXPECT_TRUE(IsWindowVisible(program.Main()));
    EXPECT_TRUE(IsWindowEnabled(program.Main()));

    // The version this program is: it is the latest.
    Publish("2.2.2.0");
    program.Command(IDM_CHECKUPDATES);
    box = program.WaitBox(kCheckLimitMs);
    ASSERT_TRUE(box.hwnd);
    EXPECT_EQ(box.caption, "Confirm");
    EXPECT_EQ(box.text, "You already have the latest version 2.2.2.0 of this program");
    program.Answer(box, IDOK);

    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0u);
}

TEST(EndToEnd, ClosingTheWindowDuringTheUpdateQuestionWaitsForTheAnswer) {
    const int port = ServerPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(korvella::test::TrustVersionServerAuthority());
    ProxyThroughServer proxy(port);

    Program program;
    ASSERT_TRUE(program.Main());
    Publish("2.3.0.0");
    program.Command(IDM_CHECKUPDATES);
    const Box box = program.WaitBox(kCheckLimitMs);
    ASSERT_TRUE(box.hwnd);
    ASSERT_EQ(box.caption, "Confirm");

    // The close reaches the window while the question is open (the box's loop serves it); it
    // returns, and the question stays, with the window behind it.
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(program.Main(), WM_CLOSE, 0, 0, SMTO_NORMAL, 30000, &result))
        << "the program does not answer";
    EXPECT_TRUE(IsWindow(box.hwnd));
    EXPECT_TRUE(IsWindow(program.Main()));
    EXPECT_FALSE(program.Exited(0));

    // Answered, the close goes on: the program ends normally.
    program.Answer(box, IDNO);
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace

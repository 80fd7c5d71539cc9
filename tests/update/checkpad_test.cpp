// The update checker under Wine against a real HTTPS server on 127.0.0.1 (version_server.py,
// started by CTest; its test authority is trusted by this prefix), with the real WinInet, MSXML
// and version resource. Message boxes are
// answered through the dialogs interface; download addresses go to the real shell, whose
// http handler is pointed at launch_recorder.exe for the tests that open one.
#include "update/checkpad.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/launch_record.h"
#include "support/test_authority.h"
#include "support/test_paths.h"
#include "update/version_resource.h"
#include "win/reg_key.h"

using namespace korvella;
using update::TmGetNewVer;

namespace {

struct Shown {
    std::string text;
    std::string caption;
    UINT flags;
};

// Records every message box and answers it from a queue (IDOK when the queue is empty).
class AnsweringDialogs : public win::UserDialogs {
public:
    std::vector<Shown> shown;
    std::deque<int> answers;
    DWORD thread = 0;  // the thread the last box was shown on
    std::function<void()> whileShown;  // happens once, while the next box is open

    int Message(HWND, const std::string& text, const std::string& caption, UINT flags) override {
        shown.push_back({text, caption, flags});
        thread = GetCurrentThreadId();
        if (whileShown) std::exchange(whileShown, nullptr)();
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> OpenFiles(HWND, const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> SaveFile(HWND, const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void ShowFolder(HWND, const std::string&) override {}
};

// The server's ports and a port nobody listens on, from the state file the fixture wrote.
struct Ports {
    int http = 0;
    int closed = 0;
    int https = 0;      // a certificate from the trusted test authority
    int untrusted = 0;  // a certificate that signed itself
};

Ports ServerPorts() {
    std::ifstream state(test::FromEnv("KORVELLA_TESTDATA", "update_server.state"));
    Ports ports;
    int process = 0;
    state >> ports.http >> ports.closed >> process >> ports.https >> ports.untrusted;
    return ports;
}

// The certificates name localhost, not the address.
std::string Address(const std::string& pathAndQuery, int port = ServerPorts().https) {
    return "https://localhost:" + std::to_string(port) + pathAndQuery;
}

const std::string kVersionQuestion = "There's a new version 2.3.0.0 of this program\r\navaliable at: "
                                     "www.quorvane.com\r\nDo you wan't to download it now ?";
const std::string kUpToDate = "You already have the latest version 2.2.2.0 of this program";

std::string Warning(const std::string& address) {
    return "Couldn't download file version information from:\r\n" + address + " !";
}

// text as one value of a query string.
std::string QueryValue(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::TrustVersionServerAuthority()) ADD_FAILURE() << "the server's test authority is not trusted";
    }

    // Runs one check on this (the window) thread's messages until it has ended.
    void RunCheck(TmGetNewVer& checker) {
        checker.CheckNewVersion();
        ASSERT_TRUE(checker.Checking());
        ASSERT_TRUE(win::PumpUntil([&] { return !checker.Checking(); }, 120000)) << "the check did not end";
    }

    void ExpectShown(const std::vector<Shown>& expected) {
        std::string all;
        for (const Shown& shown : dialogs.shown) all += "[" + shown.text + "] ";
        ASSERT_EQ(dialogs.shown.size(), expected.size()) << all;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(dialogs.shown[i].text, expected[i].text);
            EXPECT_EQ(dialogs.shown[i].caption, expected[i].caption);
            EXPECT_EQ(dialogs.shown[i].flags, expected[i].flags);
        }
        if (!expected.empty()) {
            EXPECT_EQ(dialogs.thread, GetCurrentThreadId());
        }
    }

    AnsweringDialogs dialogs;
};

TEST_F(UpdateCheck, ReportsWhatTheVersionFileSays) {
    const Shown question{kVersionQuestion, "Confirm", MB_ICONQUESTION | MB_YESNO};
    const Shown upToDate{kUpToDate, "Confirm", MB_ICONQUESTION | MB_OK};
    struct Case {
        std::string path;
        std::vector<Shown> expected;
    };
    const Case cases[] = {
        {"/pad?version=2.3.0.0", {question}},
        {"/pad16?version=2.3.0.0", {question}},
        {"/pad?version=2.2.2.0", {upToDate}},
        {"/pad?version=2.2.1.100", {upToDate}},  // weighs the same as 2.2.2.0
        {"/pad?version=", {upToDate}},
        {"/nover", {upToDate}},
        {"/pad?version=3.0", {}},  // not four fields: the check ends silently
        {"/pad?version=2.x.0.0", {}},
        {"/404", {}},        // downloaded in full, but not a version file
        {"/malformed", {}},
        {"/noweb", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dialogs.shown.clear();
        dialogs.answers = {IDNO};
        TmGetNewVer checker(nullptr, dialogs);
        checker.URLCurrVerFile = Address(c.path);
        RunCheck(checker);
        ExpectShown(c.expected);
    }
}

TEST_F(UpdateCheck, FailedDownloadsWarnWithoutHanging) {
    const Shown unable{"Unable to download file.", "Korvella", MB_OK};
    struct Case {
        std::string address;
        bool readFails;  // "Unable to download file." comes first
    };
    const Case cases[] = {
        {Address("/chunked?version=2.3.0.0"), false},  // no Content-Length
        {Address("/pad", ServerPorts().closed), true},  // connection refused
        {Address("/silent"), true},                      // never answers: the time-out ends it
        // A certificate nobody vouches for fails like any download, and nothing asks to accept it.
        {Address("/pad?version=2.3.0.0", ServerPorts().untrusted), true},
        {"http://no-such-host.invalid/korvella/korvella.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        dialogs.shown.clear();
        TmGetNewVer checker(nullptr, dialogs);
        checker.URLCurrVerFile = c.address;
        checker.TimeoutMs = 2000;
        RunCheck(checker);
        const Shown warning{Warning(c.address), "Warning", MB_ICONWARNING | MB_OK};
        if (c.readFails)
            ExpectShown({unable, warning});
        else
            ExpectShown({warning});
    }

    // A body shorter than its Content-Length: the warning, after a failed read or not.
    dialogs.shown.clear();
    TmGetNewVer checker(nullptr, dialogs);
    checker.URLCurrVerFile = Address("/short?version=2.3.0.0");
    RunCheck(checker);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, Warning(checker.URLCurrVerFile));
    if (dialogs.shown.size() == 2) {
        EXPECT_EQ(dialogs.shown.front().text, unable.text);
    }
    EXPECT_LE(dialogs.shown.size(), 2u);
}

TEST_F(UpdateCheck, WithoutFailureReportTheArrivedBytesAreStillEvaluated) {
    TmGetNewVer checker(nullptr, dialogs);
    checker.FailureDlg = false;
    // Chunked: counted as failed, but the whole file arrived.
    checker.URLCurrVerFile = Address("/chunked?version=2.2.2.0");
    RunCheck(checker);
    ExpectShown({{kUpToDate, "Confirm", MB_ICONQUESTION | MB_OK}});

    dialogs.shown.clear();
    checker.URLCurrVerFile = Address("/pad", ServerPorts().closed);
    RunCheck(checker);
    ExpectShown({{"Unable to download file.", "Korvella", MB_OK}});
}

TEST_F(UpdateCheck, OnGetURLHearsEachParsedFileBeforeAnyMessage) {
    struct Heard {
        std::string version, url;
        size_t shownBefore;
    };
    std::vector<Heard> heard;
    TmGetNewVer checker(nullptr, dialogs);
    checker.OnGetURL = [&](TmGetNewVer& sender, const std::string& version, const std::string& url) {
        EXPECT_EQ(&sender, &checker);
        heard.push_back({version, url, dialogs.shown.size()});
    };

    // A newer version with the question switched off: no message, only the event.
    checker.DownloadDlg = false;
    checker.URLCurrVerFile = Address("/pad?version=2.3.0.0");
    RunCheck(checker);
    ExpectShown({});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].version, "2.3.0.0");
    EXPECT_EQ(heard[0].url, "http://127.0.0.1/agent/Check%20updates");  // the User-Agent sent

    // Up to date: the event comes first, then the message.
    checker.DownloadDlg = true;
    checker.URLCurrVerFile = Address("/pad?version=2.2.2.0");
    RunCheck(checker);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].shownBefore, 0u);
    EXPECT_EQ(dialogs.shown.size(), 1u);

    // Text in another encoding arrives in the program's code page (UTF-8 here).
    checker.URLCurrVerFile = Address("/latin1?version=1.0.0.0");
    RunCheck(checker);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].url, "http://127.0.0.1/caf\xc3\xa9");

    // Files that do not parse, or fail a download with the warning on, are not heard of.
    for (const char* path : {"/malformed", "/noweb", "/chunked"}) {
        checker.URLCurrVerFile = Address(path);
        RunCheck(checker);
    }
    EXPECT_EQ(heard.size(), 3u);
}

// How many requests the server has had for pathAndQuery, as its text.
std::string Hits(const std::string& pathAndQuery) {
    std::string body;
    update::VersionDownload counter;
    EXPECT_EQ(counter.DownloadFile(Address("/hits?path=" + QueryValue(pathAndQuery)), body, 10000, [] {}), 0);
    return body;
}

TEST_F(UpdateCheck, OneCheckAtATimeAndClosingCutsARunningCheckOff) {
    const std::string silent = "/silent?one-at-a-time";
    {
        TmGetNewVer checker(nullptr, dialogs);
        checker.URLCurrVerFile = Address(silent);
        checker.TimeoutMs = 600000;  // only closing the checker ends this check
        checker.CheckNewVersion();
        checker.CheckNewVersion();  // ignored while the first runs
        // The first request has reached the server.
        ASSERT_TRUE(win::PumpUntil([&] { return Hits(silent) != "0"; }, 60000));
        EXPECT_TRUE(checker.Checking());
    }  // the checker goes away with its check running
    ExpectShown({});

    // The server saw one request.
    EXPECT_EQ(Hits(silent), "1");
}

TEST_F(UpdateCheck, ADownloadThatTricklesEndsAtTheDeadline) {
    // Data every 0.1 s, and the whole body would take minutes. With the silence limit out of
    // reach only the deadline can end this download, with the outcome of any failed read.
    TmGetNewVer checker(nullptr, dialogs);
    checker.URLCurrVerFile = Address("/trickle?version=2.3.0.0");
    checker.TimeoutMs = 600000;
    checker.DeadlineMs = 2000;
    RunCheck(checker);
    ExpectShown({{"Unable to download file.", "Korvella", MB_OK},
                 {Warning(checker.URLCurrVerFile), "Warning", MB_ICONWARNING | MB_OK}});
}

// The owner window as the main window treats the checker: its close frees the checker, unless
// the checker defers it.
class ClosingOwner {
public:
    explicit ClosingOwner(win::UserDialogs& dialogs) {
        hwnd_ = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClosingOwner::Proc)));
        checker = std::make_unique<TmGetNewVer>(hwnd_, dialogs);
    }
    ~ClosingOwner() {
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HWND Handle() const { return hwnd_; }

    std::unique_ptr<TmGetNewVer> checker;
    int closesDeferred = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ClosingOwner*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (message != WM_CLOSE) return CallWindowProcA(self->original_, hwnd, message, wp, lp);
        if (self->checker && self->checker->DeferClose()) {
            ++self->closesDeferred;
            return 0;
        }
        self->checker.reset();  // waits for a running check
        DestroyWindow(hwnd);
        return 0;
    }

    HWND hwnd_ = nullptr;
    WNDPROC original_ = nullptr;
};

TEST_F(UpdateCheck, ClosingTheOwnerWhileABoxIsOpenWaitsForTheAnswer) {
    struct Case {
        std::string path;
        std::vector<std::string> texts;  // the boxes, in order; the close comes during the first
    };
    const Case cases[] = {
        {"/pad?version=2.3.0.0", {kVersionQuestion}},
        {"/pad?version=2.2.2.0", {kUpToDate}},
        // During "Unable to download file.": the close comes before the warning could.
        {"/closed", {"Unable to download file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dialogs.shown.clear();
        dialogs.answers = {IDNO};
        ClosingOwner owner(dialogs);
        owner.checker->URLCurrVerFile =
            c.path == "/closed" ? Address("/pad", ServerPorts().closed) : Address(c.path);
        bool stillThere = false;
        dialogs.whileShown = [&] {
            // A close while the box is open (a real box's own loop would dispatch it).
            SendMessageA(owner.Handle(), WM_CLOSE, 0, 0);
            stillThere = IsWindow(owner.Handle()) && owner.checker;
        };
        owner.checker->CheckNewVersion();
        ASSERT_TRUE(win::PumpUntil([&] { return !IsWindow(owner.Handle()); }, 120000)) << "the owner never closed";
        EXPECT_TRUE(stillThere);
        EXPECT_EQ(owner.closesDeferred, 1);
        std::vector<std::string> texts;
        for (const Shown& shown : dialogs.shown) texts.push_back(shown.text);
        EXPECT_EQ(texts, c.texts);
    }

    // With no box open, the close is not deferred.
    ClosingOwner idle(dialogs);
    EXPECT_FALSE(idle.checker->DeferClose());
    SendMessageA(idle.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(idle.Handle()));
}

TEST_F(UpdateCheck, YesOpensOnlyWebAddresses) {
    const std::string recorder = test::TestTool("launch_recorder.exe");
    const std::string localRecord = test::TestData("update_local_open.txt");
    const std::string webRecord = test::TestData("update_web_open.txt");
    const std::string download = "http://127.0.0.1:1/korvella-2.3.0.0.exe";

    // Local programs named by the version file are never started: if they were, the recorder
    // (named here as the program) would write its record.
    std::string fileUrl = "file:///" + recorder;
    for (char& c : fileUrl)
        if (c == '\\') c = '/';
    {
        test::SchemeHandlerRecorder handler("http", localRecord);
        for (const std::string& address : {fileUrl, recorder}) {
            SCOPED_TRACE(address);
            dialogs.shown.clear();
            dialogs.answers = {IDYES};
            TmGetNewVer checker(nullptr, dialogs);
            checker.URLCurrVerFile = Address("/pad?version=2.3.0.0&url=" + QueryValue(address));
            RunCheck(checker);
            ExpectShown({{kVersionQuestion, "Confirm", MB_ICONQUESTION | MB_YESNO}});
        }
    }
    {
        test::SchemeHandlerRecorder handler("http", webRecord);
        // "Yes": the shell opens the download address with the http handler.
        dialogs.shown.clear();
        dialogs.answers = {IDYES};
        TmGetNewVer checker(nullptr, dialogs);
        checker.URLCurrVerFile = Address("/pad?version=2.3.0.0&url=" + QueryValue(download));
        RunCheck(checker);
        ExpectShown({{kVersionQuestion, "Confirm", MB_ICONQUESTION | MB_YESNO}});
        ASSERT_TRUE(win::PumpUntil([&] { return GetFileAttributesA(webRecord.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                   60000));
    }
    EXPECT_NE(test::RecordedCommandLine(webRecord).find(download), std::string::npos) << test::RecordedCommandLine(webRecord);
    // The recorder of the "Yes" has run; one started by the local addresses would have too.
    EXPECT_EQ(GetFileAttributesA(localRecord.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(GetVersionStrings, ReadsTheProgramsVersionResource) {
    std::vector<std::string> list{"stale"};
    ASSERT_TRUE(update::GetVersionStrings(list));
    EXPECT_EQ(list, (std::vector<std::string>{"2.2.2.0", "Copyright (C) Quorvane", "Korvella", "2.2.2.0"}));

    // A program without a version resource: false and an empty list.
    EXPECT_FALSE(update::GetVersionStrings(list, test::TestTool("fake_encoder.exe")));
    EXPECT_TRUE(list.empty());
}

}  // namespace

// The file properties window and its browser host, under Wine with the real MediaInfo.dll.
#include "media/MyWebBrowser.h"
#include "media/properties.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_paths.h"

using namespace korvella::media;
using korvella::test::TestData;

namespace {
// A site as the browser sees it, with its one reference released at the end.
struct Site {
    TMyWebBrowser* p = TMyWebBrowser::New();
    ~Site() { p->Release(); }
    TMyWebBrowser* operator->() const { return p; }
};

void SetCtrl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

std::string WindowText(HWND hwnd) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}
}  // namespace

TEST(MyWebBrowser, HostInfoKeepsTheBrowsersFlagsAndAddsOursByTheFlags) {
    struct Case {
        bool border3D, scroll;
        DWORD before, after;
    } cases[] = {
        {false, false, 0, 0x40000 | 0x4 | 0x8},
        {true, false, 0, 0x40000 | 0x8},
        {false, true, 0, 0x40000 | 0x4},
        {true, true, 0, 0x40000},
        {true, true, 0x10 | 0x200000, 0x10 | 0x200000 | 0x40000},  // flags already set stay
        {false, false, 0x4, 0x40000 | 0x4 | 0x8},
    };
    for (const Case& c : cases) {
        Site site;
        site->Border3DEnabled = c.border3D;
        site->ScrollEnabled = c.scroll;
        DOCHOSTUIINFO info{};
        info.cbSize = 0;
        info.dwFlags = c.before;
        info.dwDoubleClick = 7;
        ASSERT_EQ(site->GetHostInfo(&info), S_OK);
        EXPECT_EQ(info.cbSize, 20u);
        EXPECT_EQ(info.dwFlags, c.after) << c.border3D << c.scroll << " " << c.before;
        EXPECT_EQ(info.dwDoubleClick, 7u);  // other fields untouched
    }
}

TEST(MyWebBrowser, CtrlShortcutsAreSwallowedUnlessAcceleratorsAreEnabled) {
    struct Case {
        bool enabled;
        UINT message;
        bool ctrl;
        HRESULT expected;
    } cases[] = {
        {false, WM_KEYDOWN, true, S_OK},     // Ctrl+letter: handled, the browser runs nothing
        {false, WM_KEYUP, true, S_OK},
        {false, WM_SYSKEYDOWN, true, S_OK},
        {false, WM_CHAR, true, S_FALSE},     // typing always passes
        {false, WM_KEYDOWN, false, S_FALSE}, // Ctrl up: passes
        {true, WM_KEYDOWN, true, S_FALSE},
        {true, WM_CHAR, false, S_FALSE},
    };
    for (const Case& c : cases) {
        Site site;
        site->AcceleratorsEnabled = c.enabled;
        SetCtrl(c.ctrl);
        MSG msg{};
        msg.message = c.message;
        msg.wParam = 'P';
        EXPECT_EQ(site->TranslateAccelerator(&msg, nullptr, 0), c.expected)
            << c.enabled << " " << c.message << " " << c.ctrl;
    }
    SetCtrl(false);
}

TEST(MyWebBrowser, ContextMenuAndTheOtherAnswers) {
    Site site;
    POINT point{10, 10};
    EXPECT_EQ(site->ShowContextMenu(0, &point, nullptr, nullptr), S_OK);  // nothing shown
    site->ContextMenuEnabled = true;
    EXPECT_EQ(site->ShowContextMenu(0, &point, nullptr, nullptr), S_FALSE);  // the browser's menu

    EXPECT_EQ(site->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->HideUI(), S_OK);
    EXPECT_EQ(site->UpdateUI(), S_OK);
    EXPECT_EQ(site->EnableModeless(TRUE), E_NOTIMPL);
    EXPECT_EQ(site->OnDocWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(site->OnFrameWindowActivate(TRUE), E_NOTIMPL);
    EXPECT_EQ(site->ResizeBorder(nullptr, nullptr, TRUE), E_NOTIMPL);

    // Outputs are cleared even where the answer is "not implemented".
    LPOLESTR key = reinterpret_cast<LPOLESTR>(1);
    EXPECT_EQ(site->GetOptionKeyPath(&key, 0), E_NOTIMPL);
    EXPECT_EQ(key, nullptr);
    IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
    EXPECT_EQ(site->GetDropTarget(nullptr, &drop), E_NOTIMPL);
    EXPECT_EQ(drop, nullptr);
    LPWSTR url = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(site->TranslateUrl(0, nullptr, &url), E_NOTIMPL);
    EXPECT_EQ(url, nullptr);
    IDataObject* data = reinterpret_cast<IDataObject*>(1);
    EXPECT_EQ(site->FilterDataObject(nullptr, &data), E_NOTIMPL);
    EXPECT_EQ(data, nullptr);
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(site->GetExternal(&external), S_OK);
    EXPECT_EQ(external, nullptr);  // no control yet, so no automation interface to hand out

    LRESULT result = 99;
    EXPECT_EQ(site->ShowMessage(nullptr, nullptr, nullptr, 0, nullptr, 0, &result), E_NOTIMPL);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(site->ShowHelp(nullptr, nullptr, 0, 0, POINT{}, nullptr), E_NOTIMPL);
}

TEST(MyWebBrowser, TheBrowserFindsBothHostInterfacesOnItsSite) {
    Site site;
    IOleClientSite* asSite = site.p;
    IDocHostUIHandler* handler = nullptr;
    ASSERT_EQ(asSite->QueryInterface(__uuidof(IDocHostUIHandler), reinterpret_cast<void**>(&handler)), S_OK);
    IDocHostShowUI* showUI = nullptr;
    ASSERT_EQ(handler->QueryInterface(__uuidof(IDocHostShowUI), reinterpret_cast<void**>(&showUI)), S_OK);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    showUI->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);  // one object
    a->Release();
    b->Release();
    showUI->Release();
    handler->Release();
}

TEST(MyWebBrowser, WritingWithoutABrowserIsAClearError) {
    try {
        writehtml("<html></html>", nullptr);
        FAIL() << "no error";
    } catch (const EBrowser& e) {
        EXPECT_STREQ(e.what(), "There is no browser control to show the page");
    }
}

TEST(FileInfo, WindowOfTheSpecifiedShape) {
    TFileInfo info(GetModuleHandleA(nullptr), nullptr);
    char caption[64];
    GetWindowTextA(info.Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "File Properties");
    RECT client;
    GetClientRect(info.Handle(), &client);
    EXPECT_EQ(client.right, 437);
    EXPECT_EQ(client.bottom, 372);
    const LONG style = GetWindowLongA(info.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(IsWindowVisible(info.Handle()));  // created hidden
    info.Show();
    EXPECT_TRUE(IsWindowVisible(info.Handle()));
    SendMessageA(info.Handle(), WM_CLOSE, 0, 0);  // closing hides, the window stays
    EXPECT_TRUE(IsWindow(info.Handle()));
    EXPECT_FALSE(IsWindowVisible(info.Handle()));
}

TEST(FileInfo, WithoutAnHtmlEngineTheReportIsShownAsText) {
    TFileInfo info(GetModuleHandleA(nullptr), nullptr);
    const std::string clip = TestData("clip20.flv");
    info.setfilename(clip);
    ASSERT_NE(info.TextView(), nullptr) << "this machine has an HTML engine: the page is shown by the browser";
    const std::string first = WindowText(info.TextView());
    EXPECT_EQ(first, buildreporttext(clip, ProbeForReport(clip)));
    EXPECT_NE(first.find(clip + "\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Format:           Sorenson Spark\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Format:           MPEG Audio\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Sample Rate:      44100\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Channels:         2\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Bitrate:          128 kbps\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Title:    Test Tone\r\n"), std::string::npos) << first;

    // The second file's report replaces the first.
    const std::string second = TestData("audio_only.flv");
    info.setfilename(second);
    const std::string text = WindowText(info.TextView());
    EXPECT_EQ(text.find("clip20"), std::string::npos) << text;
    EXPECT_NE(text.find(second + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Format:           \r\n  Bitrate:          0 kbps\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Sample Rate:      22050\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Bitrate:          64 kbps\r\n"), std::string::npos) << text;
}

TEST(FileInfo, ReportOfTagsAndOfAFileThatIsNotMedia) {
    const std::string tags = TestData("tags.mp3");  // MediaInfo reads these three tags from ID3
    const std::string page = buildreport(tags);
    EXPECT_NE(page.find("  Title:    Night Drive\r"), std::string::npos) << page;
    EXPECT_NE(page.find("  Copyright:(c) Korvella Tests\r"), std::string::npos) << page;
    EXPECT_NE(page.find("  Genre:    Synthwave</pre>"), std::string::npos) << page;

    const std::string notMedia = TestData("not_media.flv");
    EXPECT_EQ(buildreport(notMedia), buildreport(notMedia, ReportValues{}));
}

TEST(MyWebBrowser, ABrowserThatGivesNoDocumentIsAClearErrorNotAHang) {
    // Wine's WebBrowser control exists but, without an HTML engine, never gets a document.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    IWebBrowser2* browser = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                        reinterpret_cast<void**>(&browser));
    if (FAILED(hr)) {
        OleUninitialize();
        GTEST_SKIP() << "no WebBrowser control here";
    }
    try {
        writehtml("<html></html>", browser, std::chrono::milliseconds(300));
        ADD_FAILURE() << "a page was written: this machine has an HTML engine";
    } catch (const EBrowser& e) {
        EXPECT_STREQ(e.what(), "The browser control gave no page to write into within 300 ms");
    }
    browser->Release();
    OleUninitialize();
}

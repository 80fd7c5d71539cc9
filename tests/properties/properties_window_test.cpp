// The file properties window and its browser host, under Wine with the real MediaInfo.dll.
#include "media/MyWebBrowser.h"
#include "media/properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shown_report.h"
#include "support/test_paths.h"

using namespace korvella::media;
using korvella::test::HtmlEngineHere;
using korvella::test::ShownReport;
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

// Text with "\r\n" line ends as ShownReport gives it.
std::string Lines(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Wine's WebBrowser control on an OLE thread; the test is skipped where there is none.
struct RealBrowser {
    IWebBrowser2* p = nullptr;
    bool ole = SUCCEEDED(OleInitialize(nullptr));
    RealBrowser() {
        CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, reinterpret_cast<void**>(&p));
    }
    ~RealBrowser() {
        if (p) p->Release();
        if (ole) OleUninitialize();
    }
    IOleObject* Object() const {
        IOleObject* object = nullptr;
        p->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
        return object;
    }
};

// A top-level window standing for the properties window, with one child standing for the page.
struct HostWindow {
    HWND frame = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND page = CreateWindowExA(0, "STATIC", "page", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ~HostWindow() { DestroyWindow(frame); }
};

// Runs a routine once from whatever serves this thread's messages next (a timer's callback).
std::function<void()> pendingRoutine;
void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const std::function<void()> routine = std::move(pendingRoutine);
    routine();
}
void RunFromMessages(std::function<void()> routine) {
    pendingRoutine = std::move(routine);
    SetTimer(nullptr, 0, 1, RunPending);
}

ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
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

// The page in the browser where this machine has an HTML engine; the same report as plain text
// where it has none.
TEST(FileInfo, ShowsTheReportAsAPageWhereAnHtmlEngineIsAndAsTextWhereNot) {
    TFileInfo info(GetModuleHandleA(nullptr), nullptr);
    const bool engine = HtmlEngineHere();
    const std::string clip = TestData("clip20.flv");
    info.setfilename(clip);
    EXPECT_EQ(info.WebBrowser() != nullptr, engine);
    EXPECT_EQ(info.TextView() == nullptr, engine);
    const std::string first = ShownReport(info);
    if (!engine) {
        EXPECT_EQ(first, Lines(buildreporttext(clip, ProbeForReport(clip))));
    }
    EXPECT_NE(first.find(clip + "\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Format:           Sorenson Spark\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Format:           MPEG Audio\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Sample Rate:      44100\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Channels:         2\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Bitrate:          128 kbps\n"), std::string::npos) << first;
    EXPECT_NE(first.find("  Title:    Test Tone\n"), std::string::npos) << first;

    // The second file's report replaces the first, in the same view.
    const std::string second = TestData("audio_only.flv");
    info.setfilename(second);
    EXPECT_EQ(info.TextView() == nullptr, engine);
    const std::string text = ShownReport(info);
    EXPECT_EQ(text.find("clip20"), std::string::npos) << text;
    EXPECT_NE(text.find(second + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Format:           \n  Bitrate:          0 kbps\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Sample Rate:      22050\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Bitrate:          64 kbps\n"), std::string::npos) << text;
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

// Where this machine has an HTML engine the page is written into the browser; where it has none
// (Wine's WebBrowser control then never gets a document) the wait ends in a clear error.
TEST(MyWebBrowser, WritingAPageShowsItOrEndsInAClearErrorNotAHang) {
    if (HtmlEngineHere()) {
        TFileInfo info(GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(info.WebBrowser(), nullptr);
        writehtml("<html><body><p>written</p></body></html>", info.WebBrowser()->Browser());
        EXPECT_EQ(ShownReport(info), "written");
        return;
    }
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    IWebBrowser2* browser = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                                        reinterpret_cast<void**>(&browser));
    if (FAILED(hr)) {
        OleUninitialize();
        GTEST_SKIP() << "no WebBrowser control here";
    }
    // What the messages served during the wait do: a second request is refused (it would be
    // overwritten by the older report), and the control is held by the wait itself, so a window
    // that closes meanwhile and lets go of its control leaves nothing dangling.
    ULONG referencesDuring = 0;
    bool served = false;
    RunFromMessages([&] {
        served = true;
        referencesDuring = References(browser);
        try {
            writehtml("<p>newer</p>", browser);
            ADD_FAILURE() << "a second request ran inside the first";
        } catch (const EBrowser& e) {
            EXPECT_STREQ(e.what(), "The browser control is still opening its first page");
        }
    });
    try {
        writehtml("<html></html>", browser, std::chrono::milliseconds(300));
        ADD_FAILURE() << "a page was written, though this machine has no HTML engine";
    } catch (const ENoHtmlEngine& e) {
        ADD_FAILURE() << "a slow document is not a missing engine: " << e.what();
    } catch (const EBrowser& e) {
        EXPECT_STREQ(e.what(), "The browser control gave no page to write into within 300 ms");
    }
    EXPECT_TRUE(served);
    EXPECT_EQ(referencesDuring, References(browser) + 1);

    // The program ending during the wait ends the wait at once, writing nothing, and the quit
    // stays for the program's own loop.
    PostQuitMessage(7);
    EXPECT_FALSE(writehtml("<html></html>", browser, std::chrono::seconds(60)));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);

    browser->Release();
    OleUninitialize();
}

// ---------------------------------------------------------------------------------------------
// The host's side of the OLE conversation, against Wine's real WebBrowser control (which exists
// here but, without an HTML engine, never gets a document).

namespace {
// The control's active object as the page's would be: it records the key messages offered to
// it and answers with the given result. (Wine's control never names one: it has no page.)
class RecordingActiveObject final : public IOleInPlaceActiveObject {
public:
    std::vector<UINT> offered;
    HRESULT answer = S_OK;
    ULONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceActiveObject) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override {
        offered.push_back(msg->message);
        return answer;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override { return S_OK; }
};
}  // namespace

TEST(MyWebBrowser, ThePlacedControlGetsAFrameAndTheKeysForThePage) {
    RealBrowser browser;
    if (!browser.p) GTEST_SKIP() << "no WebBrowser control here";
    HostWindow window;
    Site site;
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* doc = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;

    // Not placed yet: no frame to give, so no success either.
    EXPECT_EQ(site->GetWindowContext(&frame, &doc, &pos, &clip, &info), E_UNEXPECTED);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(site->GetWindowContext(&frame, &doc, nullptr, &clip, &info), E_INVALIDARG);

    const RECT rect{0, 0, 300, 200};
    IOleObject* object = browser.Object();
    ASSERT_NE(object, nullptr);
    site->Place(window.frame, rect, object);  // the real control activates in place in the window
    object->Release();
    ASSERT_NE(site->Browser(), nullptr);

    ASSERT_EQ(site->GetWindowContext(&frame, &doc, &pos, &clip, &info), S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc, nullptr);  // the frame window is the document window too
    EXPECT_TRUE(EqualRect(&pos, &rect));
    EXPECT_TRUE(EqualRect(&clip, &rect));
    EXPECT_EQ(info.hwndFrame, window.frame);
    EXPECT_FALSE(info.fMDIApp);
    EXPECT_EQ(info.haccel, nullptr);
    HWND frameWindow = nullptr;
    EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
    EXPECT_EQ(frameWindow, window.frame);
    IOleInPlaceUIWindow* asUIWindow = nullptr;
    ASSERT_EQ(frame->QueryInterface(IID_IOleInPlaceUIWindow, reinterpret_cast<void**>(&asUIWindow)), S_OK);
    RECT border;
    EXPECT_EQ(asUIWindow->GetBorder(&border), INPLACE_E_NOTOOLSPACE);  // no tool bars to give room to
    EXPECT_EQ(asUIWindow->SetBorderSpace(nullptr), S_OK);
    asUIWindow->Release();
    OLEMENUGROUPWIDTHS widths{{5, 5, 5, 5, 5, 5}};
    EXPECT_EQ(frame->InsertMenus(CreateMenu(), &widths), S_OK);
    EXPECT_EQ(widths.width[0] + widths.width[2] + widths.width[4], 0);  // no menus of the window's own
    EXPECT_EQ(widths.width[1], 5);                                       // the control's groups untouched
    MSG key{window.page, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(frame->TranslateAccelerator(&key, 0), S_FALSE);

    // The control names its active object on the frame when the page takes the focus; from then
    // on the key messages for windows inside the properties window go to it first.
    RecordingActiveObject active;
    ASSERT_EQ(frame->SetActiveObject(&active, L"page"), S_OK);
    HostWindow elsewhere;
    struct Case {
        HWND target;
        UINT message;
        HRESULT answer;
        bool offered, used;
    } cases[] = {
        {window.page, WM_KEYDOWN, S_OK, true, true},      // Tab, arrows, Ctrl+C in the page
        {window.page, WM_KEYDOWN, S_FALSE, true, false},  // not the control's: the program's turn
        {window.page, WM_CHAR, S_FALSE, true, false},
        {window.page, WM_SYSKEYDOWN, S_OK, true, true},
        {window.frame, WM_KEYUP, S_OK, true, true},
        {elsewhere.page, WM_KEYDOWN, S_OK, false, false},  // another window's keys
        {window.page, WM_LBUTTONDOWN, S_OK, false, false}, // not a key message
    };
    for (const Case& c : cases) {
        active.offered.clear();
        active.answer = c.answer;
        MSG msg{c.target, c.message, 'C', 0, 0, {}};
        EXPECT_EQ(site->TranslateKey(msg), c.used) << c.message;
        EXPECT_EQ(!active.offered.empty(), c.offered) << c.message;
    }

    // Deactivated, and then with the control gone, nothing is offered and nothing is kept.
    ASSERT_EQ(frame->SetActiveObject(nullptr, nullptr), S_OK);
    EXPECT_EQ(active.references, 1u);
    active.offered.clear();
    EXPECT_FALSE(site->TranslateKey(key));
    frame->SetActiveObject(&active, nullptr);
    frame->Release();
    site->Destroy();
    EXPECT_FALSE(site->TranslateKey(key));
    EXPECT_TRUE(active.offered.empty());
    EXPECT_EQ(active.references, 1u);
}

TEST(FileInfo, OnlyAMissingHtmlEngineGivesTheTextView) {
    TFileInfo info(GetModuleHandleA(nullptr), nullptr);  // starts OLE on this thread

    // Creating the browser here either works or finds no HTML engine; no other failure is expected.
    HostWindow window;
    Site site;
    bool noEngine = false;
    try {
        site->Create(window.frame, RECT{0, 0, 300, 200});
    } catch (const ENoHtmlEngine& e) {
        noEngine = true;
        EXPECT_EQ(std::string(e.what()).rfind("The HTML engine is not available (0x", 0), 0u) << e.what();
    }
    site->Destroy();

    EXPECT_EQ(info.TextView() != nullptr, noEngine);
    EXPECT_EQ(info.WebBrowser() && info.WebBrowser()->Browser(), !noEngine);
}

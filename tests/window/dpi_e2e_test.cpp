// End-to-end: the real korvella.exe at 96, 144 and 192 dpi. Wine takes a program's dpi from the
// user's LogPixels value when the program starts, so each start here sees the value set just
// before it. The main window, every page of the settings dialog and the properties window are
// checked for controls that leave their window, overlap a sibling or are too narrow for their
// text; their sizes must grow with the dpi, and the column widths and window size the program
// stores stay at 96 dpi. A dpi change while running (WM_DPICHANGED) gets the same checks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/settings_ids.h"
#include "settings/settingsform.h"
#include "support/korvella_process.h"
#include "support/settings_key.h"
#include "support/test_paths.h"
#include "window/command_ids.h"

using namespace korvella::test;

namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";

int Scale(int value, int dpi) { return MulDiv(value, dpi, 96); }

// The screen's dpi for programs started while it lives; the value that was there before (or its
// absence) comes back afterwards.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) {
        DWORD size = sizeof saved_;
        hadValue_ = RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, "LogPixels", RRF_RT_REG_DWORD, nullptr, &saved_,
                                 &size) == ERROR_SUCCESS;
        Write(dpi);
    }
    ~ScreenDpi() {
        if (hadValue_) {
            Write(saved_);
        } else {
            HKEY key = nullptr;
            RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key);
            RegDeleteValueA(key, "LogPixels");
            RegCloseKey(key);
        }
    }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    static void Write(DWORD dpi) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
        RegCloseKey(key);
    }
    DWORD saved_ = 0;
    bool hadValue_ = false;
};

struct Control {
    HWND hwnd;
    int id;
    std::string cls, text;
    LONG style;
    RECT rect;  // in the parent's client coordinates
};

std::vector<Control> VisibleChildren(HWND parent) {
    std::vector<Control> controls;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        char cls[64] = "", text[512] = "";
        GetClassNameA(child, cls, sizeof cls);
        GetWindowTextA(child, text, sizeof text);
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        controls.push_back({child, GetDlgCtrlID(child), cls, text, GetWindowLongA(child, GWL_STYLE), r});
    }
    return controls;
}

bool IsClass(const Control& c, const char* cls) { return lstrcmpiA(c.cls.c_str(), cls) == 0; }

// Frames and group boxes are drawn around other controls; those may lie inside them.
bool IsFrame(const Control& c) {
    const LONG type = c.style & SS_TYPEMASK;
    if (IsClass(c, "Static"))
        return type == SS_ETCHEDFRAME || type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME;
    return IsClass(c, "Button") && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Name(const Control& c) { return c.cls + " " + std::to_string(c.id) + " \"" + c.text + "\""; }

// Fonts as the program makes them at a dpi: the dialogs' Tahoma 8 and a few of its own.
struct FontSpec { int height; int weight; const char* face; };
FontSpec DialogFont(int dpi) { return {-MulDiv(8, dpi, 72), FW_NORMAL, "Tahoma"}; }

// The size of text in the font, with '&' read as the mnemonic marker as controls do: on a single
// line, or wrapped at `width` as a static control of that width wraps it.
SIZE TextSize(const std::string& text, const FontSpec& spec, int width = 0) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(spec.height, 0, 0, 0, spec.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, spec.face);
    const HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | (width ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

int TextWidth(const std::string& text, const FontSpec& spec) { return TextSize(text, spec).cx; }

// The room a control leaves for its text: a check box's box and a push button's edges take some.
int TextRoom(const Control& c, int dpi) {
    const int width = c.rect.right - c.rect.left;
    if (!IsClass(c, "Button")) return width;
    const LONG type = c.style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
        return width - Scale(16, dpi);
    return width - Scale(4, dpi);
}

// Every visible control of the window lies inside its client area, overlaps no sibling (but what
// a frame holds) and has room for its single-line text in the font it is shown in.
void ExpectTidyLayout(HWND window, const std::string& what, int dpi, const std::map<int, FontSpec>& ownFonts = {}) {
    SCOPED_TRACE(what + " at " + std::to_string(dpi) + " dpi");
    RECT client;
    GetClientRect(window, &client);
    const std::vector<Control> controls = VisibleChildren(window);
    ASSERT_FALSE(controls.empty());
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& a = controls[i];
        EXPECT_TRUE(Contains(client, a.rect)) << Name(a) << " leaves the client area";
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& b = controls[j];
            RECT common;
            if (!IntersectRect(&common, &a.rect, &b.rect)) continue;
            const bool framed = (IsFrame(a) && Contains(a.rect, b.rect)) || (IsFrame(b) && Contains(b.rect, a.rect));
            EXPECT_TRUE(framed) << Name(a) << " overlaps " << Name(b);
        }
        const bool textual = (IsClass(a, "Static") && (a.style & SS_TYPEMASK) <= SS_RIGHT) || IsClass(a, "Button");
        if (!textual || a.text.empty() || (a.style & BS_MULTILINE) != 0 || IsFrame(a)) continue;
        const auto own = ownFonts.find(a.id);
        const FontSpec font = own != ownFonts.end() ? own->second : DialogFont(dpi);
        const SIZE line = TextSize("X", font);
        const int width = a.rect.right - a.rect.left, height = a.rect.bottom - a.rect.top;
        if (IsClass(a, "Static") && height >= 2 * line.cy) {  // a paragraph, which the control wraps
            EXPECT_LE(TextSize(a.text, font, width).cy, height) << Name(a) << " is too short for its text";
            continue;
        }
        EXPECT_LE(TextWidth(a.text, font), TextRoom(a, dpi)) << Name(a) << " is too narrow for its text";
    }
}

SIZE ClientSize(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return {r.right, r.bottom};
}

HWND WaitWindow(const Program& program, const char* cls) {
    HWND found = nullptr;
    Wait([&] { return (found = program.FindWindowOf(cls)) != nullptr; }, 30000);
    return found;
}

// The main window's fonts of its own: the bold "Need more formats?" link.
std::map<int, FontSpec> MainFonts(int dpi) { return {{IDC_LABEL3, {-MulDiv(10, dpi, 72), FW_BOLD, "Tahoma"}}}; }

void ExpectTidySettings(const Program& program, HWND dialog, int dpi) {
    const HWND tree = GetDlgItem(dialog, IDC_NAVTREEVIEW1);
    const std::map<int, FontSpec> fonts{{IDC_PRODUCTNAME, {-MulDiv(13, dpi, 96), FW_BOLD, "Arial"}}};
    int page = 0;
    for (LPARAM node = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); node;
         node = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, node), ++page) {
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, node);
        ExpectTidyLayout(dialog, "settings page " + program.TreeSelection(tree), dpi, fonts);
    }
    EXPECT_EQ(page, korvella::settings::kPageCount);
}

// What should grow with the dpi, measured at one dpi.
struct Measures {
    SIZE mainClient, mainMinimum, toolButton, settingsClient, propertiesClient;
    int firstColumn;
};

Measures CheckAt(int dpi) {
    const ScreenDpi screen(dpi);
    Settings::Remove();
    Settings::Set("col0", 200);
    Settings::Set("width", 640);
    Settings::Set("height", 480);
    Measures m{};
    {
        Program program;
        const HWND main = program.Main();
        EXPECT_TRUE(main);
        if (!main) return m;
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        RECT outer;
        GetWindowRect(main, &outer);
        EXPECT_NEAR(outer.right - outer.left, Scale(640, dpi), 1);
        EXPECT_NEAR(outer.bottom - outer.top, Scale(480, dpi), 1);
        m.mainClient = ClientSize(main);
        m.firstColumn = static_cast<int>(SendMessageA(program.List(), LVM_GETCOLUMNWIDTH, 0, 0));
        EXPECT_NEAR(m.firstColumn, Scale(200, dpi), 1);
        const LRESULT button = SendDlgItemMessageA(main, IDC_TOOLBAR, TB_GETBUTTONSIZE, 0, 0);
        m.toolButton = {LOWORD(button), HIWORD(button)};
        ExpectTidyLayout(main, "main window", dpi, MainFonts(dpi));
        // Made as small as it goes, it stops at its minimum size, and nothing collides there.
        SetWindowPos(main, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT smallest;
        GetWindowRect(main, &smallest);
        m.mainMinimum = {smallest.right - smallest.left, smallest.bottom - smallest.top};
        ExpectTidyLayout(main, "main window at its minimum size", dpi, MainFonts(dpi));
        SetWindowPos(main, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

        program.Command(IDM_SETTINGS);
        const HWND settings = WaitWindow(program, "Tsettingsform");
        EXPECT_TRUE(settings);
        if (settings) {
            m.settingsClient = ClientSize(settings);
            ExpectTidySettings(program, settings, dpi);
            PostMessageA(settings, WM_CLOSE, 0, 0);
            Wait([&] { return !IsWindowVisible(settings); }, 10000);
        }

        program.AddThroughDialog(TestData("clip20.flv"));
        program.Select(0);
        program.Command(IDM_FILEPROPERTIES);
        const HWND properties = WaitWindow(program, "KorvellaFileInfo");
        EXPECT_TRUE(properties);
        if (properties) {
            m.propertiesClient = ClientSize(properties);
            ExpectTidyLayout(properties, "properties window", dpi);
        }

        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.Exited());
    }
    // Stored as they would be at 96 dpi.
    EXPECT_EQ(Settings::Number("col0"), 200u);
    EXPECT_EQ(Settings::Number("width"), 640u);
    EXPECT_EQ(Settings::Number("height"), 480u);
    return m;
}

void ExpectGrown(const char* what, int at96, int measured, int dpi) {
    const double expected = at96 * dpi / 96.0;
    EXPECT_NEAR(measured, expected, expected * 0.12) << what << " at " << dpi << " dpi (" << at96 << " at 96)";
}

}  // namespace

TEST(DpiEndToEnd, WindowsLayOutAt96And144And192DpiAndGrowWithIt) {
    const Measures base = CheckAt(96);
    for (int dpi : {144, 192}) {
        const Measures m = CheckAt(dpi);
        ExpectGrown("main window width", base.mainClient.cx, m.mainClient.cx, dpi);
        ExpectGrown("main window height", base.mainClient.cy, m.mainClient.cy, dpi);
        ExpectGrown("tool button height", base.toolButton.cy, m.toolButton.cy, dpi);
        ExpectGrown("minimum width", base.mainMinimum.cx, m.mainMinimum.cx, dpi);
        ExpectGrown("minimum height", base.mainMinimum.cy, m.mainMinimum.cy, dpi);
        ExpectGrown("settings width", base.settingsClient.cx, m.settingsClient.cx, dpi);
        ExpectGrown("settings height", base.settingsClient.cy, m.settingsClient.cy, dpi);
        ExpectGrown("properties width", base.propertiesClient.cx, m.propertiesClient.cx, dpi);
        ExpectGrown("properties height", base.propertiesClient.cy, m.propertiesClient.cy, dpi);
        ExpectGrown("first column", base.firstColumn, m.firstColumn, dpi);
    }
}

// A window moved to a monitor of twice the dpi is told so by WM_DPICHANGED with the size the
// system suggests; everything follows.
TEST(DpiEndToEnd, MainWindowAndSettingsFollowADpiChange) {
    const ScreenDpi screen(96);
    Settings::Remove();
    Settings::Set("col0", 200);
    Program program;
    const HWND main = program.Main();
    ASSERT_TRUE(main);
    const LRESULT before = SendDlgItemMessageA(main, IDC_TOOLBAR, TB_GETBUTTONSIZE, 0, 0);
    RECT outer;
    GetWindowRect(main, &outer);
    RECT suggested{0, 0, 2 * (outer.right - outer.left), 2 * (outer.bottom - outer.top)};
    program.SendWithRecord(main, WM_DPICHANGED, MAKEWPARAM(192, 192), suggested);
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.right - outer.left, suggested.right);
    EXPECT_EQ(outer.bottom - outer.top, suggested.bottom);
    EXPECT_NEAR(SendMessageA(program.List(), LVM_GETCOLUMNWIDTH, 0, 0), 400, 1);
    const LRESULT after = SendDlgItemMessageA(main, IDC_TOOLBAR, TB_GETBUTTONSIZE, 0, 0);
    ExpectGrown("tool button height", HIWORD(before), HIWORD(after), 192);
    ExpectTidyLayout(main, "main window after the change", 192, MainFonts(192));

    program.Command(IDM_SETTINGS);
    const HWND settings = WaitWindow(program, "Tsettingsform");
    ASSERT_TRUE(settings);
    const SIZE small = ClientSize(settings);
    GetWindowRect(settings, &outer);
    program.SendWithRecord(settings, WM_DPICHANGED, MAKEWPARAM(192, 192), outer);
    ExpectGrown("settings width", small.cx, ClientSize(settings).cx, 192);
    ExpectGrown("settings height", small.cy, ClientSize(settings).cy, 192);
    ExpectTidySettings(program, settings, 192);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.Exited());
    EXPECT_EQ(Settings::Number("col0"), 200u);  // still at 96 dpi
}

#include "window/mainform.h"

// The main window's layout: its tool bar and list columns, how the controls follow the window's
// size, and everything that follows the dpi of the window's monitor.
#include <commctrl.h>

#include <algorithm>

#include "settings/config.h"
#include "win/dpi.h"
#include "window/command_ids.h"

namespace korvella::window {

using settings::cfg;

namespace {

// Sizes at 96 dpi; the saved window size and column widths are kept at 96 dpi as well, so a
// settings file means the same on every screen.
constexpr SIZE kDesignClient{597, 427};
constexpr SIZE kMinimumSize{420, 290};
constexpr std::initializer_list<int> kToolImageSizes = {32, 40, 48, 64};

// How each control follows the window's size: moves right/down with the right/bottom edge,
// or stretches with it.
struct Follow { int id; bool moveX, stretchX, moveY, stretchY; };
constexpr Follow kFollow[] = {
    {IDC_FILES, false, true, false, true},
    {IDC_STATUSBAR, false, true, true, false},
    {IDC_PROGRESSBAR, false, true, true, false},
    {IDC_FORMATLABEL, false, false, true, false},
    {IDC_FORMATBOX, false, false, true, false},
    {IDC_BUTTON3, false, false, true, false},
    {IDC_LABEL3, true, false, true, false},
    {IDC_PATHLABEL, false, false, true, false},
    {IDC_PATH, false, true, true, false},
    {IDC_SELECTPATH, true, false, true, false},
    {IDC_OPENFOLDER, true, false, true, false},
};

struct ToolButton { int command; const char* caption; };
constexpr ToolButton kToolButtons[] = {
    {IDM_ADDFILES, "Add file"}, {IDM_ADDFOLDER, "Add folder"}, {IDM_DELETE, "Delete"}, {IDM_CLEAR, "Clear"},
    {0, nullptr},
    {IDM_CONVERT, "Convert"},   {IDM_STOP, "Stop"},
    {0, nullptr},
    {IDM_SETTINGS, "Settings"}, {IDM_CONTENTS, "Help"},
};

constexpr const char* kColumnHeaders[] = {"File", "Format", "Path", "Duration", "Status", "Details"};
static_assert(std::size(kColumnHeaders) == kColumnCount);

}  // namespace

void Tmainform::CreateToolBar() {
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                               0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(IDC_TOOLBAR), instance_, nullptr);
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, WM_SETFONT, SendMessageA(hwnd_, WM_GETFONT, 0, 0), FALSE);
    toolImages_ = win::LoadImageStrip(instance_, "TOOLBAR", win::ImageSizeForDpi(kToolImageSizes, dpi_), 8);
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolImages_));

    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (const ToolButton& b : kToolButtons) {
        TBBUTTON button{};
        if (b.caption) {
            button.iBitmap = image++;
            button.idCommand = b.command;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
            button.iString = reinterpret_cast<INT_PTR>(b.caption);
        } else {
            button.fsStyle = BTNS_SEP;
        }
        buttons.push_back(button);
    }
    SendMessageA(bar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageA(bar, TB_AUTOSIZE, 0, 0);
}

void Tmainform::CreateColumns() {
    HWND list = Item(IDC_FILES);
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int i = 0; i < kColumnCount; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(kColumnHeaders[i]);
        column.cx = win::ScaleForDpi(cfg.col[i], dpi_);
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Design size (or the saved outer size), centred on the screen's work area.
void Tmainform::ApplySavedSize() {
    const SIZE outer = win::OuterSizeForDpi(
        hwnd_, {win::ScaleForDpi(kDesignClient.cx, dpi_), win::ScaleForDpi(kDesignClient.cy, dpi_)}, true, dpi_);
    int width = outer.cx, height = outer.cy;
    if (cfg.width != -1) width = win::ScaleForDpi(cfg.width, dpi_);
    if (cfg.height != -1) height = win::ScaleForDpi(cfg.height, dpi_);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Tmainform::LayoutControls() {
    if (anchors_.empty()) return;
    HWND bar = Item(IDC_TOOLBAR);
    SendMessageA(bar, TB_AUTOSIZE, 0, 0);
    RECT barRect;
    GetWindowRect(bar, &barRect);
    const int top = barRect.bottom - barRect.top + 2;
    RECT client;
    GetClientRect(hwnd_, &client);
    const int dx = client.right - templateClient_.cx, dy = client.bottom - templateClient_.cy;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(anchors_.size()));
    for (size_t i = 0; i < anchors_.size(); ++i) {
        const Follow& f = kFollow[i];
        RECT r = anchors_[i].rect;
        if (f.moveX) OffsetRect(&r, dx, 0);
        if (f.moveY) OffsetRect(&r, 0, dy);
        if (f.stretchX) r.right += dx;
        if (f.stretchY) r.bottom += dy;
        if (f.id == IDC_FILES) r.top = top;  // the list starts under the tool bar
        batch = DeferWindowPos(batch, Item(f.id), nullptr, r.left, r.top, std::max(0L, r.right - r.left),
                               std::max(0L, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(batch);
}

// kMinimumSize at the window's dpi, made wider where needed: a control that follows the right edge
// ("Need more formats?", Browse) must stay clear of the fixed ones in its row.
SIZE Tmainform::MinimumTrackSize() const {
    const SIZE least{win::ScaleForDpi(kMinimumSize.cx, dpi_), win::ScaleForDpi(kMinimumSize.cy, dpi_)};
    if (anchors_.empty()) return least;
    const int gap = win::ScaleForDpi(4, dpi_);
    int dx = -templateClient_.cx;  // how far the right edge may come in from the template's
    for (size_t i = 0; i < anchors_.size(); ++i) {
        if (!kFollow[i].moveX) continue;
        const RECT& mover = anchors_[i].rect;
        for (size_t j = 0; j < anchors_.size(); ++j) {
            const RECT& fixed = anchors_[j].rect;
            const bool sameRow = fixed.top < mover.bottom && mover.top < fixed.bottom;
            if (kFollow[j].moveX || kFollow[j].stretchX || !sameRow || fixed.right > mover.left) continue;
            dx = std::max(dx, static_cast<int>(fixed.right + gap - mover.left));
        }
    }
    const SIZE outer =
        win::OuterSizeForDpi(hwnd_, {templateClient_.cx + std::min(dx, 0), templateClient_.cy}, true, dpi_);
    return {std::max(least.cx, outer.cx), least.cy};
}

// "Need more formats?": bold, underlined, 10 points at the window's dpi.
void Tmainform::MakeLinkFont() {
    HFONT previous = linkFont_;
    LOGFONTA font{};
    font.lfHeight = -MulDiv(10, dpi_, 72);
    font.lfWeight = FW_BOLD;
    font.lfUnderline = TRUE;
    lstrcpyA(font.lfFaceName, "Tahoma");
    linkFont_ = CreateFontIndirectA(&font);
    SendMessageA(Item(IDC_LABEL3), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), TRUE);
    if (previous) DeleteObject(previous);
}

// Everything measured in pixels follows the new dpi: the controls' places, fonts, column widths
// and tool-bar images; then the window takes the size the system suggests.
void Tmainform::OnDpiChanged(int dpi, const RECT& suggested) {
    if (dpi <= 0 || dpi == dpi_) {
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const int old = dpi_;
    dpi_ = dpi;
    for (Anchor& anchor : anchors_) {
        RECT& r = anchor.rect;
        r = {MulDiv(r.left, dpi, old), MulDiv(r.top, dpi, old), MulDiv(r.right, dpi, old), MulDiv(r.bottom, dpi, old)};
    }
    templateClient_ = {MulDiv(templateClient_.cx, dpi, old), MulDiv(templateClient_.cy, dpi, old)};

    dialogFont_ = win::RefontDialogForDpi(hwnd_, old, dpi, dialogFont_);
    MakeLinkFont();

    HWND list = Item(IDC_FILES);
    for (int i = 0; i < 5; ++i) ListView_SetColumnWidth(list, i, MulDiv(ListView_GetColumnWidth(list, i), dpi, old));

    HWND bar = Item(IDC_TOOLBAR);
    HIMAGELIST images = win::LoadImageStrip(instance_, "TOOLBAR", win::ImageSizeForDpi(kToolImageSizes, dpi), 8);
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (toolImages_) ImageList_Destroy(toolImages_);
    toolImages_ = images;
    SendMessageA(bar, TB_AUTOSIZE, 0, 0);

    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutControls();
}

// The controls' places in the template, which LayoutControls moves from as the window's size changes.
void Tmainform::RecordAnchors() {
    RECT client;
    GetClientRect(hwnd_, &client);
    templateClient_ = {client.right, client.bottom};
    anchors_.clear();
    for (const Follow& f : kFollow) {
        RECT r;
        GetWindowRect(Item(f.id), &r);
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        anchors_.push_back({f.id, r});
    }
}

}  // namespace korvella::window

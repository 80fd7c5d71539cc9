/*
 * A modeless settings dialog that edits the record cfg directly. Each check box, list and text box
 * writes its setting the moment it changes, so there is no apply step, and Ok, Esc and the close
 * box only hide the window. The constructor creates the dialog from its template, and DialogProc
 * ties the window to the object through DWLP_USER before FormCreate scales the layout, builds the
 * fonts, icon and tree, and loads every control from cfg. The tree selects one of kPageCount
 * pages; ShowPage shows that page's controls and hides all the others. The object owns the fonts,
 * tree images and about icon and rebuilds them when the dpi changes; the owner's message loop must
 * pass messages through PreTranslateMessage for keyboard navigation.
 */
#include "settings/settingsform.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "maker.h"
#include "settings/config.h"
#include "settings/file_types.h"
#include "settings/settings_file.h"
#include "settings/settings_ids.h"
#include "settings/settings_store.h"
#include "shellext/user_registration.h"
#include "win/dialog_class.h"
#include "win/dialog_layout.h"
#include "win/dpi.h"
#include "win/shell.h"

namespace korvella::settings {
namespace {

// Client area in 96-dpi units; SetClientSize passes both sides through ScaleForDpi for the current
// dpi_ each time it runs.
constexpr SIZE kClientSize = {482, 307};  // at 96 dpi, as every size here
// The sizes the NAVTREE strip is drawn in; ImageSizeForDpi picks one of them for the dialog's dpi.
constexpr std::initializer_list<int> kTreeImageSizes = {16, 20, 24, 32};
constexpr int kProgramIcon = 1;  // the program's icon (mainform.rc), as the template's ICON 1
// Index i is page i everywhere: the tree item's text, its image in the strip, its lParam and row i
// of kPageControls.
constexpr const char* kNodes[kPageCount] = {"General", "MP3",  "WAV",    "M4A",    "Opus",  "FLAC",
                                            "Original audio", "Tags", "Output", "Files", "About"};
// The position in the list equals the FLAC level, from 0 to kMaxFlacLevel.
constexpr std::array<std::string_view, kMaxFlacLevel + 1> kFlacLevels = {
    "0 (fastest)", "1", "2", "3", "4", "5", "6", "7", "8 (smallest)"};
constexpr std::array<std::string_view, flacbits.size()> kFlacBits = {"16-bit", "24-bit"};
constexpr std::array<std::string_view, kWhenExistsCount> kWhenExists = {"Overwrite", "Skip", "Keep both"};
// The targets of `loudness` 1 to 3.
constexpr std::array<std::string_view, loudnesstargets.size() - 1> kLoudnessTargets = {
    "-16 LUFS (speech)", "-14 LUFS (music)", "-23 LUFS (broadcast)"};
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);

// The controls of each page, which are shown only while their page is.
const std::array<std::vector<int>, kPageCount> kPageControls = {{
    {IDC_SAMEFOLDER, IDC_OPENFOLDERBOX, IDC_RECURSE, IDC_CONTINUEONERROR, IDC_MP3COPY, IDC_JOBSLABEL, IDC_JOBS,
     IDC_SHELLMENU},
    {IDC_MP3SRATELABEL, IDC_MP3SRATE, IDC_MP3MODELABEL, IDC_MP3MODE, IDC_MP3BITRATELABEL, IDC_MP3BITRATE,
     IDC_MP3RATENOTE},
    {IDC_WAVSRATELABEL, IDC_WAVSRATE, IDC_WAVMODELABEL, IDC_WAVMODE},
    {IDC_M4ASRATELABEL, IDC_M4ASRATE, IDC_M4AMODELABEL, IDC_M4AMODE, IDC_M4ABITRATELABEL, IDC_M4ABITRATE},
    {IDC_OPUSSRATELABEL, IDC_OPUSSRATETEXT, IDC_OPUSMODELABEL, IDC_OPUSMODE, IDC_OPUSBITRATELABEL, IDC_OPUSBITRATE},
    {IDC_FLACSRATELABEL, IDC_FLACSRATE, IDC_FLACMODELABEL, IDC_FLACMODE, IDC_FLACBITSLABEL, IDC_FLACBITS,
     IDC_FLACLEVELLABEL, IDC_FLACLEVEL},
    {IDC_ORIGINALTEXT},
    {IDC_TAGS, IDC_NAMETAGS, IDC_COVER, IDC_TAGSTEXT},
    {IDC_ASKOVERWRITE, IDC_WHENEXISTSLABEL, IDC_WHENEXISTS, IDC_KEEPTREE, IDC_LOUDNESS, IDC_LOUDNESSTARGET,
     IDC_LOUDNESSTEXT},
    {IDC_FILETYPESLABEL, IDC_FILETYPES, IDC_FILETYPESDEFAULTS},
    {IDC_ABOUTICON, IDC_PRODUCTNAME, IDC_LABEL11, IDC_COPYRIGHT1, IDC_COPYRIGHT2, IDC_WEBSITELABEL, IDC_LABEL15,
     IDC_EMAILLABEL, IDC_LABEL17},
}};

// The two labels that show the site and the mail address: they are drawn blue, get the hand cursor
// and are opened when clicked.
bool IsLink(int id) { return id == IDC_LABEL15 || id == IDC_LABEL17; }

}  // namespace

Tsettingsform::Tsettingsform(const SettingsSetup& setup) : setup_(setup) {
    win::RegisterDialogClass(setup.instance, "Tsettingsform", nullptr, nullptr);
    // The handle reaches hwnd_ through WM_INITDIALOG in DialogProc during this call, which is why
    // the check below reads hwnd_.
    CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(IDD_SETTINGSFORM), setup.owner, DialogProc,
                       reinterpret_cast<LPARAM>(this));
    if (!hwnd_) throw std::runtime_error("Failed to create the settings window");
}

Tsettingsform::~Tsettingsform() {
    // The window goes first, so no control still uses a font, image list or icon when it is
    // deleted below; WM_NCDESTROY clears hwnd_ in DialogProc.
    if (hwnd_) DestroyWindow(hwnd_);
    if (treeImages_) ImageList_Destroy(treeImages_);
    if (productFont_) DeleteObject(productFont_);
    if (linkFont_) DeleteObject(linkFont_);
    if (dialogFont_) DeleteObject(dialogFont_);
    if (aboutIcon_) DestroyIcon(aboutIcon_);
}

INT_PTR CALLBACK Tsettingsform::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* form = reinterpret_cast<Tsettingsform*>(lp);
        // Stored before FormCreate, so that messages sent while it runs reach HandleMessage.
        SetWindowLongPtrA(hwnd, DWLP_USER, lp);
        form->hwnd_ = hwnd;
        form->FormCreate();
        return FALSE;  // the dialog is hidden: no focus to set
    }
    auto* form = reinterpret_cast<Tsettingsform*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no object and are left to the default handling.
    if (!form) return FALSE;
    const INT_PTR result = form->HandleMessage(msg, wp, lp);
    // After WM_NCDESTROY the handle is gone; clearing it keeps the destructor and
    // PreTranslateMessage from using it.
    if (msg == WM_NCDESTROY) form->hwnd_ = nullptr;
    return result;
}

// Returns TRUE for a message it has handled and FALSE to leave the message to the dialog manager,
// except for WM_CTLCOLORSTATIC, whose result is the brush.
INT_PTR Tsettingsform::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        // Only selection changes in the navigation tree reach NavTreeView1Change.
        if (header->idFrom == IDC_NAVTREEVIEW1 && header->code == TVN_SELCHANGEDA)
            NavTreeView1Change(reinterpret_cast<const NMTREEVIEWA*>(lp)->itemNew.hItem);
        return FALSE;
    }
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
        // Other static controls keep their default colors.
        if (id != IDC_PRODUCTNAME && !IsLink(id)) return FALSE;
        const HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, id == IDC_PRODUCTNAME ? kNavy : kLinkBlue);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The system brush, which is not to be deleted, paints the label's background in the
        // dialog's color.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
        if (IsLink(GetDlgCtrlID(reinterpret_cast<HWND>(wp)))) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            // wp is the window under the cursor; TRUE in DWLP_MSGRESULT tells the dialog manager
            // that the cursor is set, so it does not put back the class cursor.
            SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_DPICHANGED:  // moved to a monitor of another dpi, or its scale was changed
        // HIWORD(wp) is the vertical dpi, and lp is the window rectangle suggested for that dpi.
        OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return TRUE;
    case WM_CLOSE:  // the close box hides the dialog like "Ok"
        ShowWindow(hwnd_, SW_HIDE);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

void Tsettingsform::FormCreate() {
    // dpi_ has to be known first, because the size, fonts, tree images and icon below are all made
    // for it.
    dpi_ = win::DpiOf(hwnd_);
    win::PlaceControlsInDesignUnits(hwnd_);
    SetClientSize();
    MakeFonts();
    SetAboutIcon();
    // FillTree also loads the tree images, through SetTreeImages.
    FillTree();
    SetDlgItemTextA(hwnd_, IDC_LABEL15, kMakerSite);
    SetDlgItemTextA(hwnd_, IDC_LABEL17, kSupportMail);

    // The open-folder box is set before same-folder: when cfg.samefolder is on, SetChecked runs
    // samefolderClick, which clears the box and cfg.openfolder again, so same-folder wins.
    SetChecked(IDC_OPENFOLDERBOX, cfg.openfolder);
    SetChecked(IDC_SAMEFOLDER, cfg.samefolder);
    if (Checked(IDC_SAMEFOLDER)) {
        for (HWND control : {setup_.selectpath, setup_.openfolder, setup_.path}) EnableWindow(control, FALSE);
    }
    // Each list is filled once here, with cfg's position selected. The MP3 sample rate comes
    // before its bit rates, because their entries depend on it.
    FillList(IDC_MP3SRATE, samplerates, cfg.mp3srate);
    FillList(IDC_MP3MODE, modes, cfg.mp3mode);
    FillMp3BitRates();
    FillList(IDC_WAVSRATE, samplerates, cfg.wavsrate);
    FillList(IDC_WAVMODE, modes, cfg.wavmode);
    FillList(IDC_M4ASRATE, samplerates, cfg.m4asrate);
    FillList(IDC_M4AMODE, modes, cfg.m4amode);
    FillList(IDC_M4ABITRATE, m4abitrates, cfg.m4abitrate);
    // Opus has no sample-rate list, only the text control on its page.
    FillList(IDC_OPUSMODE, modes, cfg.opusmode);
    FillList(IDC_OPUSBITRATE, opusbitrates, cfg.opusbitrate);
    FillList(IDC_FLACSRATE, flacsrates, cfg.flacsrate);
    FillList(IDC_FLACMODE, flacmodes, cfg.flacmode);
    FillList(IDC_FLACBITS, kFlacBits, cfg.flacbits);
    FillList(IDC_FLACLEVEL, kFlacLevels, cfg.flaclevel);
    SetChecked(IDC_RECURSE, cfg.recurse);
    SetChecked(IDC_ASKOVERWRITE, cfg.askoverwrite);
    SetChecked(IDC_CONTINUEONERROR, cfg.continueonerror);
    SetChecked(IDC_MP3COPY, cfg.mp3copy);
    SetChecked(IDC_TAGS, cfg.tags);
    SetChecked(IDC_NAMETAGS, cfg.nametags);
    SetChecked(IDC_COVER, cfg.cover);
    // SetChecked reaches CheckChanged only when the box's state changes, so for a box already
    // showing cfg.tags these two would not be set; this line sets them either way.
    for (int id : {IDC_NAMETAGS, IDC_COVER}) EnableWindow(Item(id), cfg.tags);
    FillList(IDC_WHENEXISTS, kWhenExists, cfg.whenexists);
    SetChecked(IDC_KEEPTREE, cfg.keeptree);
    // Off keeps the target shown as it will be when switched on: -16 LUFS.
    FillList(IDC_LOUDNESSTARGET, kLoudnessTargets, cfg.loudness > 0 ? cfg.loudness - 1 : 0);
    // Set after the list is filled, because CheckChanged reads its selection and makes
    // cfg.loudness position + 1: loudness 2 gives position 1 and comes back as 2.
    SetChecked(IDC_LOUDNESS, cfg.loudness > 0);
    // Called outright for the same reason as the tags line: a box already in its state never
    // reaches CheckChanged.
    EnableOutputChoices();
    FillJobs();
    // The box shows the list in its plain form, while cfg.filetypes keeps the loaded text until
    // the box is edited or left.
    SetDlgItemTextA(hwnd_, IDC_FILETYPES, FileTypes(cfg.filetypes).Text().c_str());
    ShowMenuRegistration();
    SetDlgItemTextA(hwnd_, IDC_LABEL11, ("Version " + setup_.versionText).c_str());
    // Hides the controls of every other page; the tree's selection is left as it is.
    ShowPage(kGeneralPage);
}

void Tsettingsform::SetClientSize() {
    const SIZE outer = win::OuterSizeForDpi(
        hwnd_, {win::ScaleForDpi(kClientSize.cx, dpi_), win::ScaleForDpi(kClientSize.cy, dpi_)}, false, dpi_);
    // SWP_NOMOVE keeps the position; only the size follows the dpi.
    SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The product name's and the links' fonts, at the dialog's dpi (made again when it changes).
void Tsettingsform::MakeFonts() {
    // The old fonts are deleted only after the controls have the new ones, so no control is ever
    // left holding a deleted font.
    HFONT previousProduct = productFont_, previousLink = linkFont_;
    LOGFONTA font{};
    // A negative height asks GDI for a character height, 13 pixels at 96 dpi, scaled to dpi_.
    font.lfHeight = -win::ScaleForDpi(13, dpi_);
    font.lfWeight = FW_BOLD;
    lstrcpyA(font.lfFaceName, "Arial");
    productFont_ = CreateFontIndirectA(&font);
    SendDlgItemMessageA(hwnd_, IDC_PRODUCTNAME, WM_SETFONT, reinterpret_cast<WPARAM>(productFont_), FALSE);

    // The link font is the dialog's current font (WM_GETFONT) with an underline added, so it
    // matches whatever size the dialog font has when this runs.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)), sizeof font, &font);
    font.lfUnderline = TRUE;
    linkFont_ = CreateFontIndirectA(&font);
    for (int id : {IDC_LABEL15, IDC_LABEL17})
        SendDlgItemMessageA(hwnd_, id, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
    if (previousProduct) DeleteObject(previousProduct);
    if (previousLink) DeleteObject(previousLink);
}

// The tree's images in the size drawn for the dialog's dpi, and rows to fit them.
void Tsettingsform::SetTreeImages() {
    const HWND tree = Item(IDC_NAVTREEVIEW1);
    // One image per page, kPageCount in all, at the size ImageSizeForDpi picks from
    // kTreeImageSizes.
    HIMAGELIST images =
        win::LoadImageStrip(setup_.instance, "NAVTREE", win::ImageSizeForDpi(kTreeImageSizes, dpi_), kPageCount);
    TreeView_SetImageList(tree, images, TVSIL_NORMAL);
    // The old list is destroyed only after the tree holds the new one.
    if (treeImages_) ImageList_Destroy(treeImages_);
    treeImages_ = images;
    // The row height is 22 at 96 dpi, scaled along with the images.
    TreeView_SetItemHeight(tree, win::ScaleForDpi(22, dpi_));
}

// The about page's program icon in the size drawn for the dpi, not a smaller one stretched.
void Tsettingsform::SetAboutIcon() {
    const int size = win::ScaleForDpi(32, dpi_);
    // LoadImageA without LR_SHARED gives an icon of its own, which the destructor or the next call
    // destroys.
    HICON icon = static_cast<HICON>(LoadImageA(setup_.instance, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, size, size, 0));
    // When no icon loads, the previous one stays shown.
    if (!icon) return;
    SendDlgItemMessageA(hwnd_, IDC_ABOUTICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (aboutIcon_) DestroyIcon(aboutIcon_);
    aboutIcon_ = icon;
}

void Tsettingsform::OnDpiChanged(int dpi, const RECT& suggested) {
    // A dpi of 0, or the same dpi, only moves and resizes the window. Otherwise the dialog font,
    // the derived fonts, the tree images and the icon are made anew; MakeFonts comes after
    // RefontDialogForDpi because it copies the font the dialog holds at that point.
    if (dpi > 0 && dpi != dpi_) {
        const int old = dpi_;
        dpi_ = dpi;
        dialogFont_ = win::RefontDialogForDpi(hwnd_, old, dpi, dialogFont_);
        MakeFonts();
        SetTreeImages();
        SetAboutIcon();
    }
    // Only the suggested top-left corner is taken; the size comes from SetClientSize at the new
    // dpi_.
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetClientSize();
}

void Tsettingsform::FillTree() {
    const HWND tree = Item(IDC_NAVTREEVIEW1);
    SetTreeImages();

    for (int i = 0; i < kPageCount; ++i) {
        TVINSERTSTRUCTA insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<char*>(kNodes[i]);
        insert.item.iImage = insert.item.iSelectedImage = i;
        // lParam carries the page index that NavTreeView1Change hands to ShowPage.
        insert.item.lParam = i;
        SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
    }
}

// "Automatic (N)" for one conversion per logical processor, then 1 to 16; the position is the
// value of `jobs`.
void Tsettingsform::FillJobs() {
    // Position 0 is automatic and shows the count JobLimit(0, processors) gives. Positions 1 to
    // kMaxJobs are those numbers of jobs, so cfg.jobs 4 selects "4".
    std::vector<std::string> entries{"Automatic (" + std::to_string(JobLimit(0, LogicalProcessors())) + ")"};
    for (int32_t n = 1; n <= kMaxJobs; ++n) entries.push_back(std::to_string(n));
    // entries owns the strings the views point into, and it lives until FillList has copied them
    // into the list.
    const std::vector<std::string_view> views(entries.begin(), entries.end());
    FillList(IDC_JOBS, views, cfg.jobs);
}

// The bit rates as the chosen sample rate allows them: those it does not are marked with the rate
// the encoder gives instead, and the note under the list says the most it allows.
void Tsettingsform::FillMp3BitRates() {
    const HWND list = Item(IDC_MP3BITRATE);
    // The list is emptied first because a change of the MP3 sample rate calls this again; the bit
    // rate's position, cfg.mp3bitrate, is kept.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < mp3bitrates.size(); ++i)
        SendMessageA(list, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Mp3BitRateEntry(i, static_cast<size_t>(cfg.mp3srate)).c_str()));
    SendMessageA(list, CB_SETCURSEL, cfg.mp3bitrate, 0);
    SetDlgItemTextA(hwnd_, IDC_MP3RATENOTE, Mp3RateAllowance(static_cast<size_t>(cfg.mp3srate)).c_str());
}

void Tsettingsform::FillList(int id, std::span<const std::string_view> entries, int selected) {
    const HWND list = Item(id);
    // Entries are appended, not replaced, so each list is filled only once. A std::string is made
    // for each entry because a string_view need not end in a terminator; it lives until the
    // message has copied it.
    for (std::string_view entry : entries)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::string(entry).c_str()));
    SendMessageA(list, CB_SETCURSEL, selected, 0);
}

// ---------------------------------------------------------------------------------------------
// Showing

void Tsettingsform::Show() {
    // The dialog is centered over the owner only while hidden, so a dialog already on screen stays
    // where it is. An owner from 100 to 900 and a dialog 500 wide put its left edge at (100 + 900
    // - 500) / 2 = 250.
    if (!IsWindowVisible(hwnd_)) {
        RECT owner, self;
        GetWindowRect(setup_.owner, &owner);
        GetWindowRect(hwnd_, &self);
        const int width = self.right - self.left, height = self.bottom - self.top;
        SetWindowPos(hwnd_, nullptr, (owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
}

void Tsettingsform::SelectNode(int node) {
    const HWND tree = Item(IDC_NAVTREEVIEW1);
    HTREEITEM item = TreeView_GetRoot(tree);
    // Walks the siblings from the root; a node past the last item selects nothing.
    for (int i = 0; item && i < node; ++i) item = TreeView_GetNextSibling(tree, item);
    if (item) TreeView_SelectItem(tree, item);  // TVN_SELCHANGED brings up the page
}

void Tsettingsform::KeepSelectionVisible() {
    const HWND tree = Item(IDC_NAVTREEVIEW1);
    // TVS_SHOWSELALWAYS keeps the selection drawn when the tree loses focus, and the repaint shows
    // it at once.
    SetWindowLongPtrA(tree, GWL_STYLE, GetWindowLongPtrA(tree, GWL_STYLE) | TVS_SHOWSELALWAYS);
    InvalidateRect(tree, nullptr, TRUE);
}

bool Tsettingsform::PreTranslateMessage(MSG& msg) {
    // IsDialogMessageA gives the modeless dialog Tab, Enter and Esc. Once the window is gone,
    // hwnd_ is null and every message goes on to the caller's own handling.
    return hwnd_ && IsDialogMessageA(hwnd_, &msg);
}

void Tsettingsform::ShowPage(int page) {
    page_ = page;
    for (int p = 0; p < kPageCount; ++p) {
        // Controls outside kPageControls, such as the tree, are not touched.
        for (int id : kPageControls[p]) ShowWindow(Item(id), p == page ? SW_SHOW : SW_HIDE);
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers

void Tsettingsform::OnCommand(int id, int code) {
    switch (id) {
    case IDOK:
    case IDCANCEL:  // Esc, like the close box, only hides
        ShowWindow(hwnd_, SW_HIDE);
        break;
    case IDC_SAMEFOLDER:
    case IDC_OPENFOLDERBOX:
    case IDC_RECURSE:
    case IDC_ASKOVERWRITE:
    case IDC_CONTINUEONERROR:
    case IDC_MP3COPY:
    case IDC_TAGS:
    case IDC_NAMETAGS:
    case IDC_COVER:
    case IDC_KEEPTREE:
    case IDC_LOUDNESS:
        // Only clicks count; CheckChanged reads the box's new state.
        if (code == BN_CLICKED) CheckChanged(id);
        break;
    case IDC_SHELLMENU:
        if (code == BN_CLICKED) ShellMenuClick();
        break;
    case IDC_MP3SRATE:
    case IDC_MP3MODE:
    case IDC_MP3BITRATE:
    case IDC_WAVSRATE:
    case IDC_WAVMODE:
    case IDC_M4ASRATE:
    case IDC_M4AMODE:
    case IDC_M4ABITRATE:
    case IDC_OPUSMODE:
    case IDC_OPUSBITRATE:
    case IDC_FLACSRATE:
    case IDC_FLACMODE:
    case IDC_FLACBITS:
    case IDC_FLACLEVEL:
    case IDC_WHENEXISTS:
    case IDC_JOBS: {
        if (code != CBN_SELCHANGE) break;
        const auto position = static_cast<int32_t>(SendMessageA(Item(id), CB_GETCURSEL, 0, 0));
        // CB_ERR (-1), meaning no selection, leaves the setting as it was.
        if (position >= 0) ListField(id) = position;
        // The bit rate list is rebuilt for the new sample rate.
        if (id == IDC_MP3SRATE) FillMp3BitRates();
        break;
    }
    case IDC_LOUDNESSTARGET: {
        if (code != CBN_SELCHANGE) break;
        const auto position = static_cast<int32_t>(SendMessageA(Item(id), CB_GETCURSEL, 0, 0));
        // The target is only stored while loudness is on; while it is off, CheckChanged reads this
        // selection when the box is switched on. Position 2 with the box on gives loudness 3.
        if (position >= 0 && Checked(IDC_LOUDNESS)) cfg.loudness = position + 1;
        break;
    }
    case IDC_FILETYPES:
        // EN_CHANGE comes with each edit and stores the text as typed; EN_KILLFOCUS then makes it
        // plain.
        if (code == EN_CHANGE) FileTypesChanged();
        if (code == EN_KILLFOCUS) FileTypesDone();
        break;
    case IDC_FILETYPESDEFAULTS:
        if (code == BN_CLICKED) RestoreFileTypes();
        break;
    case IDC_LABEL15:
        if (code == STN_CLICKED) Label15Click();
        break;
    case IDC_LABEL17:
        if (code == STN_CLICKED) Label17Click();
        break;
    default:
        break;
    }
}

// The setting a list's position is: its index into the list the control shows.
int32_t& Tsettingsform::ListField(int id) {
    switch (id) {
    case IDC_MP3SRATE: return cfg.mp3srate;
    case IDC_MP3MODE: return cfg.mp3mode;
    case IDC_MP3BITRATE: return cfg.mp3bitrate;
    case IDC_WAVSRATE: return cfg.wavsrate;
    case IDC_WAVMODE: return cfg.wavmode;
    case IDC_M4ASRATE: return cfg.m4asrate;
    case IDC_M4AMODE: return cfg.m4amode;
    case IDC_M4ABITRATE: return cfg.m4abitrate;
    case IDC_OPUSMODE: return cfg.opusmode;
    case IDC_OPUSBITRATE: return cfg.opusbitrate;
    case IDC_FLACSRATE: return cfg.flacsrate;
    case IDC_FLACMODE: return cfg.flacmode;
    case IDC_FLACBITS: return cfg.flacbits;
    case IDC_FLACLEVEL: return cfg.flaclevel;
    case IDC_WHENEXISTS: return cfg.whenexists;
    // Of the ids OnCommand sends here, only IDC_JOBS reaches this case.
    default: return cfg.jobs;  // 0 = automatic
    }
}

bool Tsettingsform::Checked(int id) const {
    return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Tsettingsform::SetChecked(int id, bool on) {
    // Setting a box to its present state does nothing, so CheckChanged and its handlers run only
    // on a real change.
    if (Checked(id) == on) return;
    SendMessageA(Item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    CheckChanged(id);
}

void Tsettingsform::CheckChanged(int id) {
    // Reads the box as it is now, after the click or BM_SETCHECK has changed it.
    const bool on = Checked(id);
    switch (id) {
    case IDC_SAMEFOLDER: samefolderClick(); break;
    case IDC_OPENFOLDERBOX: cfg.openfolder = on; break;      // openfolderClick
    case IDC_RECURSE: cfg.recurse = on; break;               // recurseClick
    case IDC_ASKOVERWRITE:  // askoverwriteClick
        cfg.askoverwrite = on;
        EnableOutputChoices();
        break;
    case IDC_CONTINUEONERROR: cfg.continueonerror = on; break;
    case IDC_MP3COPY: cfg.mp3copy = on; break;
    case IDC_TAGS:
        cfg.tags = on;
        EnableWindow(Item(IDC_NAMETAGS), on);
        EnableWindow(Item(IDC_COVER), on);
        break;
    case IDC_NAMETAGS: cfg.nametags = on; break;
    case IDC_COVER: cfg.cover = on; break;
    case IDC_KEEPTREE: cfg.keeptree = on; break;
    case IDC_LOUDNESS: {
        const auto target = static_cast<int32_t>(SendMessageA(Item(IDC_LOUDNESSTARGET), CB_GETCURSEL, 0, 0));
        // No selection (-1) counts as position 0, so switching on with no target gives loudness 1.
        cfg.loudness = on ? std::max(target, 0) + 1 : 0;
        EnableOutputChoices();
        break;
    }
    default: break;
    }
}

// "When a file exists" answers only where nobody is asked; the target only where loudness is on.
void Tsettingsform::EnableOutputChoices() {
    // Reads the boxes rather than cfg, so it can run from FormCreate and from the handlers alike.
    for (int id : {IDC_WHENEXISTSLABEL, IDC_WHENEXISTS}) EnableWindow(Item(id), !Checked(IDC_ASKOVERWRITE));
    EnableWindow(Item(IDC_LOUDNESSTARGET), Checked(IDC_LOUDNESS));
}

// The list as typed is the setting at once; it is read leniently wherever it is used.
void Tsettingsform::FileTypesChanged() {
    const int length = GetWindowTextLengthA(Item(IDC_FILETYPES));
    // One byte more for the terminator GetWindowTextA writes; the string is then cut to the count
    // the call returns.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(Item(IDC_FILETYPES), text.data(), length + 1)));
    cfg.filetypes = text;
}

// Leaving the box shows the list as it is taken: separators made plain, what is not an
// extension dropped, the default list for none. (A multi-line box says nothing of text set by
// the program: the setting is written here too.)
void Tsettingsform::FileTypesDone() {
    const std::string plain = FileTypes(cfg.filetypes).Text();
    // Text that is already plain is left alone, so leaving the box does not reset it.
    if (plain == cfg.filetypes) return;
    SetDlgItemTextA(hwnd_, IDC_FILETYPES, plain.c_str());
    cfg.filetypes = plain;
}

void Tsettingsform::RestoreFileTypes() {
    SetDlgItemTextA(hwnd_, IDC_FILETYPES, kDefaultFileTypes);
    cfg.filetypes = kDefaultFileTypes;
}

void Tsettingsform::samefolderClick() {
    const bool on = Checked(IDC_SAMEFOLDER);
    // While same-folder is on, the owner's folder controls and the open-folder box are disabled.
    for (HWND control : {setup_.selectpath, setup_.openfolder, setup_.path, Item(IDC_OPENFOLDERBOX)})
        EnableWindow(control, !on);
    cfg.samefolder = on;
    if (on) {
        // SetChecked clears the box and, through CheckChanged, cfg.openfolder too.
        SetChecked(IDC_OPENFOLDERBOX, false);
        cfg.openfolder = false;
    }
}

// The portable program (settings in a file) offers the menu for the current user; the installed
// one shows the machine-wide menu, which only a user who may change it can switch.
void Tsettingsform::ShowMenuRegistration() {
    const bool portable = !PortableSettingsFile().empty();
    const bool shown = portable ? shellext::RegisteredForUser() : shellext::RegisteredForMachine();
    // BM_SETCHECK sets the box without a click notification, so ShellMenuClick does not run.
    SendMessageA(Item(IDC_SHELLMENU), BM_SETCHECK, shown ? BST_CHECKED : BST_UNCHECKED, 0);
    // The box is disabled only for the installed program, and only when the machine-wide
    // registration cannot be changed.
    EnableWindow(Item(IDC_SHELLMENU), portable || shellext::CanChangeMachineRegistration());
}

void Tsettingsform::ShellMenuClick() {
    // The click has already toggled the box, so this is the state asked for.
    const bool on = Checked(IDC_SHELLMENU);
    // The registration is given the program folder from MachineDefaults.
    const std::string folder = MachineDefaults().programFolder;
    try {
        if (!PortableSettingsFile().empty())
            on ? shellext::RegisterForUser(folder) : shellext::UnregisterForUser();
        else
            shellext::ApplyMachineRegistration(folder, on);
    } catch (const std::exception& e) {
        MessageBoxA(hwnd_, e.what(), "Settings", MB_ICONERROR | MB_OK);
    }
    ShowMenuRegistration();  // what the registry now holds, also after a failure
}

void Tsettingsform::NavTreeView1Change(HTREEITEM node) {
    const HWND tree = Item(IDC_NAVTREEVIEW1);
    if (!node || TreeView_GetParent(tree, node)) return;  // only top-level nodes have pages
    TVITEMA item{};
    item.mask = TVIF_PARAM;
    item.hItem = node;
    // lParam is the page index FillTree stored.
    if (SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) ShowPage(static_cast<int>(item.lParam));
}

void Tsettingsform::Label15Click() { win::ShellOpen(hwnd_, kMakerSite, "", SW_SHOWNORMAL); }

void Tsettingsform::Label17Click() {
    // The mailto: prefix has the shell open a mail program for the address.
    win::ShellOpen(hwnd_, std::string("mailto:") + kSupportMail, "", SW_SHOWNORMAL);
}

}  // namespace korvella::settings

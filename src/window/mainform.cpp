#include "window/mainform.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "maker.h"
#include "media/properties.h"
#include "settings/settings_store.h"
#include "settings/settingsform.h"
#include "win/dialog_class.h"
#include "win/dialog_layout.h"
#include "win/dpi.h"
#include "win/file_attributes.h"
#include "win/file_paths.h"
#include "win/shell.h"
#include "window/audio_tracks.h"
#include "window/command_ids.h"
#include "window/command_line.h"
#include "window/list_text.h"
#include "window/utils.h"

namespace korvella::window {

using settings::cfg;
using win::DirectoryExists;
using win::FullPath;

namespace {

constexpr char kClassName[] = "Tmainform";

// "ProductName FileVersion" strings of this program file's version resource.
std::pair<std::string, std::string> VersionStrings() {
    const std::string file = win::ProgramFile();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return {};
    auto query = [&](const char* name) -> std::string {
        struct { WORD language, codePage; } *translation = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                            &length) || length < sizeof *translation)
            return {};
        char key[96];
        wsprintfA(key, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage, name);
        char* value = nullptr;
        if (!VerQueryValueA(data.data(), key, reinterpret_cast<void**>(&value), &length) || !value) return {};
        return value;
    };
    return {query("ProductName"), query("FileVersion")};
}

void RegisterWindowClass(HINSTANCE instance) {
    win::RegisterDialogClass(
        instance, kClassName, LoadIconA(instance, MAKEINTRESOURCEA(IDI_KORVELLA)),
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_KORVELLA), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and the window procedure

Tmainform::Tmainform(const MainformSetup& setup)
    : instance_(setup.instance), dialogs_(*setup.dialogs), programFolder_(setup.programFolder),
      quitOnClose_(setup.quitOnClose), arguments_(setup.arguments), report_(setup.report),
      exitWhenDone_(ExitsWhenDone(setup.arguments)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(instance_);
    accelerators_ = LoadAcceleratorsA(instance_, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    CreateDialogParamA(instance_, MAKEINTRESOURCEA(IDD_MAINFORM), nullptr, DialogProc,
                       reinterpret_cast<LPARAM>(this));
    if (createFailure_) {
        // A half-built window is no window: its parts would be used later. Start-up fails.
        Teardown();
        std::rethrow_exception(createFailure_);
    }
    if (!hwnd_) throw std::runtime_error("Cannot create the main window");
    if (!ended_) ShowWindow(hwnd_, SW_SHOW);  // an automated run with nothing to do never shows
    // Settings problems of an automated run: shown from the message loop, with the run under way.
    if (!settingsProblems_.empty()) PostMessageA(hwnd_, kShowSettingsProblems, 0, 0);
}

Tmainform::~Tmainform() { Teardown(); }

void Tmainform::Teardown() {
    // Nothing of the scan or the probes reaches this window any more; the probing threads are
    // waited for, a scan thread held up by the file system is left to end by itself.
    closing_ = true;
    scan_.reset();
    // The batch goes first: nothing may start a row on a closing window.
    batch_.reset();
    probes_.reset();
    if (hwnd_) DestroyWindow(hwnd_);
    if (toolImages_) ImageList_Destroy(toolImages_);
    toolImages_ = nullptr;
    if (linkFont_) DeleteObject(linkFont_);
    linkFont_ = nullptr;
    if (dialogFont_) DeleteObject(dialogFont_);
    dialogFont_ = nullptr;
}

INT_PTR CALLBACK Tmainform::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Tmainform*>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lp);
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<Tmainform*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return FALSE;
    const INT_PTR result = self->HandleMessage(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

INT_PTR Tmainform::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        try {
            FormCreate();
        } catch (...) {
            createFailure_ = std::current_exception();  // the constructor ends the start-up
        }
        return FALSE;  // the focus stays where FormCreate put it
    case kShowSettingsProblems:
        // An automated run has started its batch; these boxes now wait for nobody's click.
        if (!ended_) {
            const std::vector<std::string> problems = std::move(settingsProblems_);
            for (const std::string& problem : problems) ShowError(problem);
        }
        return TRUE;
    case WM_COMMAND:
        // Of the controls' notifications only clicks and the format box's selection are commands.
        if (lp && HIWORD(wp) != (LOWORD(wp) == IDC_FORMATBOX ? CBN_SELCHANGE : BN_CLICKED)) return FALSE;
        OnCommand(LOWORD(wp));
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lp));
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wp) == Item(IDC_FILES)) {
            ShowListMenu(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return TRUE;
        }
        return FALSE;
    case WM_DROPFILES:
        try {
            WMDropFiles(reinterpret_cast<HDROP>(wp));
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
        return TRUE;
    case WM_SIZE:
        LayoutControls();
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        const SIZE minimum = MinimumTrackSize();
        info->ptMinTrackSize = {minimum.cx, minimum.cy};
        return TRUE;
    }
    case WM_DPICHANGED:  // moved to a monitor of another dpi, or its scale was changed
        OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return TRUE;
    case WM_MOUSEMOVE:
        if (dragging_) {
            LVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            MapWindowPoints(hwnd_, Item(IDC_FILES), &hit.pt, 1);
            const bool overRow = ListView_HitTest(Item(IDC_FILES), &hit) >= 0;
            SetCursor(LoadCursor(nullptr, overRow ? IDC_ARROW : IDC_NO));
        }
        return FALSE;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
            LVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            MapWindowPoints(hwnd_, Item(IDC_FILES), &hit.pt, 1);
            filesDragDrop(ListView_HitTest(Item(IDC_FILES), &hit));
        }
        return FALSE;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        return FALSE;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wp) == Item(IDC_LABEL3)) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lp) == Item(IDC_LABEL3)) {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, RGB(0, 0, 255));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
    case WM_CLOSE:
        if (FormCloseQuery()) {
            FormClose();
            DestroyWindow(hwnd_);
        }
        return TRUE;
    case WM_DESTROY:
        // A start-up that failed reports that itself; a quit message would end its error box.
        if (quitOnClose_ && !createFailure_) PostQuitMessage(exitCode_);
        return TRUE;
    default:
        return FALSE;
    }
}

bool Tmainform::PreTranslateMessage(MSG& msg) {
    if (!hwnd_) return false;
    if (settingsform_ && settingsform_->PreTranslateMessage(msg)) return true;
    if (accelerators_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd)) &&
        TranslateAcceleratorA(hwnd_, accelerators_, &msg))
        return true;
    return IsDialogMessageA(hwnd_, &msg) != 0;
}

void Tmainform::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // leave it for the message loop
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!PreTranslateMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FormCreate, FormCloseQuery, FormClose

void Tmainform::FormCreate() {
    dpi_ = win::DpiOf(hwnd_);
    win::PlaceControlsInDesignUnits(hwnd_);
    automate = false;
    // The list draws double-buffered (LVS_EX_DOUBLEBUFFER, mainform_layout.cpp); the open dialog's
    // filter is passed when it is shown (mainform_intake.cpp).
    scanning_ = false;
    DragAcceptFiles(hwnd_, TRUE);
    rows_ = std::make_unique<ListRows>(Item(IDC_FILES));

    const auto [product, version] = VersionStrings();
    versionText_ = version;
    SetWindowTextA(hwnd_, (product + " " + version).c_str());

    settings::config loaded;
    const std::vector<std::string> problems = settings::LoadSettings(loaded);
    cfg = loaded;

    CreateToolBar();
    RecordAnchors();
    ApplySavedSize();
    CreateColumns();

    SetWindowTextA(Item(IDC_PATH), cfg.output.c_str());
    for (const char* format : {"MP3 - Lame MP3 Encoder", "WAV - WAV PCM Encoder", "M4A - AAC Encoder", "Opus - Opus Encoder",
                               "FLAC - Lossless", "Original audio (no re-encoding)"})
        SendMessageA(Item(IDC_FORMATBOX), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(format));
    SendMessageA(Item(IDC_FORMATBOX), CB_SETCURSEL, cfg.codec, 0);
    SendMessageA(Item(IDC_PROGRESSBAR), PBM_SETRANGE32, 0, 100);
    FillToolsMenu();
    settingsform_ = std::make_unique<settings::Tsettingsform>(settings::SettingsSetup{
        instance_, hwnd_, Item(IDC_SELECTPATH), Item(IDC_OPENFOLDER), Item(IDC_PATH), versionText_});

    MakeLinkFont();

    updater_ = std::make_unique<update::TmGetNewVer>(hwnd_, dialogs_);
    updater_->URLCurrVerFile = "https://www.quorvane.com/korvella/korvella.xml";
    updater_->SiteName = kMakerHost;
    updater_->FailureDlg = true;
    updater_->DownloadDlg = true;
    folderlist.clear();
    // One probing thread (and helper process) per logical processor: probing is mostly the
    // processor's work.
    probes_ = std::make_unique<RowProbes>(handoff_, *rows_, settings::LogicalProcessors(),
                                          programFolder_ + "korvella-probe.exe",
                                          [this](uint32_t id) {
                                              if (batch_) batch_->ProbeAnswered(id);
                                          });
    batch_ = std::make_unique<BatchController>(BatchSetup{hwnd_, Item(IDC_PROGRESSBAR), Item(IDC_STATUSBAR),
                                                          rows_.get(), probes_.get(), &dialogs_,
                                                          programFolder_ + "/ffmpeg.exe", [this] { return scanning_; },
                                                          exitWhenDone_, report_,
                                                          [this](const BatchCounts& c) { BatchEnded(c); }});
    SetFocus(Item(IDC_FILES));

    // An automated run must not wait for a click on a settings problem: it is shown once the
    // command line has been taken up (the batch runs on while the box is open).
    if (!arguments_.empty() && IsAutomateSwitch(arguments_.front())) {
        settingsProblems_ = problems;
        if (report_)
            for (const std::string& problem : problems) report_(ErrorDisplayText(problem));
    } else {
        for (const std::string& problem : problems) ShowError(problem);
    }
    ReadCommandLine();
}

bool Tmainform::FormCloseQuery() {
    // An update check's box is open (we are inside it): the close comes again once it is answered.
    if (updater_ && updater_->DeferClose()) return false;
    if (!busy()) return true;
    dialogs_.Message(hwnd_, "Operation in progress. Please wait...", "Operation in progress",
                     MB_ICONWARNING | MB_OK);
    return false;
}

void Tmainform::FormClose() {
    folderlist.clear();
    // The restored size: a minimised window's own rectangle is the size of its caption button.
    // Sizes are stored as at 96 dpi.
    WINDOWPLACEMENT placement{sizeof placement};
    GetWindowPlacement(hwnd_, &placement);
    const RECT& outer = placement.rcNormalPosition;
    cfg.width = win::UnscaleForDpi(outer.right - outer.left, dpi_);
    cfg.height = win::UnscaleForDpi(outer.bottom - outer.top, dpi_);
    for (int i = 0; i < kColumnCount; ++i) cfg.col[i] = win::UnscaleForDpi(ListView_GetColumnWidth(Item(IDC_FILES), i), dpi_);
    for (const std::string& problem : settings::SaveSettings(cfg)) ShowError(problem);
    settingsform_.reset();
    batch_.reset();  // stops a running job and waits for its worker
    probes_.reset();  // drops the probes still waiting and waits for the running ones
    updater_.reset();  // cuts a running update check off and waits for its worker
}

void Tmainform::ShowError(const std::string& message) {
    dialogs_.Message(hwnd_, ErrorDisplayText(message), kApplicationTitle, MB_ICONERROR | MB_OK);
}

// ---------------------------------------------------------------------------------------------
// Commands

void Tmainform::OnCommand(int id) {
    // Errors that escape a command reach the error display and end only that command.
    try {
        switch (id) {
        case IDM_ADDFILES: AddFiles(); break;
        case IDM_ADDFOLDER: AddFolder1Click(); break;
        case IDM_DELETE: delete_(); break;
        case IDM_CLEAR: Clear(); break;
        case IDM_FILEPROPERTIES: FileProperties1Click(); break;
        case IDM_CONVERT: Convert(); break;
        case IDM_STOP: Cancel(); break;
        case IDM_EXIT: Exit1Click(); break;
        case IDM_CHECKUPDATES: updater_->CheckNewVersion(); break;  // does nothing while one runs
        case IDM_SETTINGS: settingsbuttonClick(); break;
        case IDM_CONTENTS: Contents1Click(); break;
        case IDC_FORMATBOX: formatboxChange(); break;
        case IDC_BUTTON3: Button3Click(); break;
        case IDC_SELECTPATH: selectpathClick(); break;
        case IDC_OPENFOLDER: openfolderClick(); break;
        case IDC_LABEL3: Label3Click(); break;
        default:
            if (id >= IDM_TOOL_FIRST && id <= IDM_TOOL_LAST) {
                const Companion& c = kCompanions[id - IDM_TOOL_FIRST];
                runcompanion(dialogs_, hwnd_, c.key, c.program, c.argument, c.webpage);
            }
            if (id >= IDM_AUDIOTRACK_FIRST && id <= IDM_AUDIOTRACK_LAST) ChooseAudioTrack(id - IDM_AUDIOTRACK_FIRST);
            break;  // IDOK and IDCANCEL (Enter, Esc) do nothing here
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void Tmainform::FillToolsMenu() {
    static_assert(kCompanions.size() == IDM_TOOL_LAST - IDM_TOOL_FIRST + 1);
    const HMENU tools = CreatePopupMenu();
    for (size_t i = 0; i < kCompanions.size(); ++i)
        AppendMenuA(tools, MF_STRING, IDM_TOOL_FIRST + i, kCompanions[i].caption);
    // Between "Action" and "Help"; the menu bar owns it from here on.
    InsertMenuA(GetMenu(hwnd_), 2, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(tools), "&Tools");
    DrawMenuBar(hwnd_);
}

void Tmainform::settingsbuttonClick() { settingsform_->Show(); }

void Tmainform::Button3Click() {
    const auto format = static_cast<int>(SendMessageA(Item(IDC_FORMATBOX), CB_GETCURSEL, 0, 0));
    settingsform_->SelectNode(format + 1);  // each format's page follows General in the formats' order
    settingsform_->KeepSelectionVisible();
    settingsform_->Show();
}

void Tmainform::selectpathClick() {
    char text[MAX_PATH * 4] = "";
    GetWindowTextA(Item(IDC_PATH), text, sizeof text);
    // A missing folder leaves the picker where it was last.
    const auto folder = dialogs_.PickFolder(hwnd_, DirectoryExists(text) ? text : "");
    if (!folder) return;
    cfg.output = *folder;
    SetWindowTextA(Item(IDC_PATH), folder->c_str());
}

void Tmainform::openfolderClick() {
    char text[MAX_PATH * 4] = "";
    GetWindowTextA(Item(IDC_PATH), text, sizeof text);
    dialogs_.ShowFolder(hwnd_, text);
}

void Tmainform::formatboxChange() {
    // The batch reads the format as it starts each row.
    cfg.codec = static_cast<int32_t>(SendMessageA(Item(IDC_FORMATBOX), CB_GETCURSEL, 0, 0));
}

void Tmainform::Label3Click() {
    win::ShellOpen(hwnd_, std::string(kMakerSite) + "/?ref=korvella", "", SW_SHOWNORMAL);
}

void Tmainform::Contents1Click() { openhelp(programFolder_ + "korvella.chm"); }

void Tmainform::Exit1Click() { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }

INT_PTR Tmainform::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_FILES) return FALSE;
    if (header.code == NM_CUSTOMDRAW) {
        SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, rows_->CustomDraw(reinterpret_cast<const NMLVCUSTOMDRAW&>(header)));
        return TRUE;
    }
    if (header.code == LVN_GETDISPINFOA) {
        rows_->GetDispInfo(*reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(&header)));
    } else if (header.code == LVN_GETDISPINFOW) {
        rows_->GetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
    } else if (header.code == LVN_BEGINDRAG) {
        dragging_ = true;
        SetCapture(hwnd_);
    } else if (header.code == NM_DBLCLK) {
        OnCommand(IDM_FILEPROPERTIES);
    }
    return FALSE;
}

void Tmainform::ShowListMenu(int x, int y) {
    if (x == -1 && y == -1) {  // from the keyboard: at the list's corner
        RECT r;
        GetWindowRect(Item(IDC_FILES), &r);
        x = r.left + 8;
        y = r.top + 8;
    }
    HMENU menu = LoadMenuA(instance_, MAKEINTRESOURCEA(IDR_LISTMENU));
    FillAudioTrackMenu(GetSubMenu(menu, 0));
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
}

// "Audio track": one entry per track of the selected row, its chosen one checked; greyed while
// the row's probe has not named its tracks.
void Tmainform::FillAudioTrackMenu(HMENU list) {
    for (int i = 0; i < GetMenuItemCount(list); ++i) {
        const HMENU tracks = GetSubMenu(list, i);
        if (!tracks) continue;
        const int row = SelectedRow();
        const std::vector<std::string> entries = row < 0 ? std::vector<std::string>() : AudioTrackEntries(row);
        if (entries.empty()) {
            EnableMenuItem(list, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
            return;
        }
        while (GetMenuItemCount(tracks) > 0) DeleteMenu(tracks, 0, MF_BYPOSITION);
        for (size_t t = 0; t < entries.size(); ++t)
            AppendMenuA(tracks, MF_STRING, IDM_AUDIOTRACK_FIRST + t, entries[t].c_str());
        const int chosen = probes_->ChosenTrack(rows_->Id(row));
        CheckMenuRadioItem(tracks, 0, static_cast<UINT>(entries.size() - 1), static_cast<UINT>(chosen), MF_BYPOSITION);
        return;
    }
}

std::vector<std::string> Tmainform::AudioTrackEntries(int row) const {
    std::vector<std::string> entries;
    const auto& tracks = probes_->Tracks(rows_->Id(row));
    const size_t shown = std::min<size_t>(tracks.size(), IDM_AUDIOTRACK_LAST - IDM_AUDIOTRACK_FIRST + 1);
    for (size_t t = 0; t < shown; ++t) entries.push_back(TrackEntryText(tracks[t], static_cast<int>(t)));
    return entries;
}

void Tmainform::ChooseAudioTrack(int track) {
    const int row = SelectedRow();
    if (row >= 0) probes_->ChooseTrack(rows_->Id(row), track);
}

// ---------------------------------------------------------------------------------------------
// The list

// The first of the selected rows.
void Tmainform::FileProperties1Click() {
    const int row = SelectedRow();
    if (row < 0 || !FileInfo) return;
    FileInfo->setfilename(RowText(row, kPathColumn));
    FileInfo->Show();
}

std::string Tmainform::StatusText() const {
    char text[256] = "";
    GetWindowTextA(Item(IDC_STATUSBAR), text, sizeof text);
    return text;
}

int Tmainform::Progress() const {
    return static_cast<int>(SendMessageA(Item(IDC_PROGRESSBAR), PBM_GETPOS, 0, 0));
}

void Tmainform::RemoveRow(int row) {
    batch_->RowRemoving(row);
    probes_->Forget(rows_->Id(row));
    rows_->Remove(row);
}

void Tmainform::ShowRowCount() {
    if (batchStarted_) return;
    const int count = RowCount();
    const std::string text = count == 0 ? "" : std::to_string(count) + (count == 1 ? " file" : " files");
    SetWindowTextA(Item(IDC_STATUSBAR), text.c_str());
}

// Every selected row, from the bottom up so the rows above keep their places.
void Tmainform::delete_() {
    const std::vector<int> selected = rows_->SelectedRows();
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) RemoveRow(*row);
    ShowRowCount();
}

void Tmainform::Clear() {
    batch_->Clearing();
    probes_->ForgetAll();
    rows_->Clear();
    ShowRowCount();
}

// The selected rows move together onto the row dropped on (see ListRows::MoveRows).
void Tmainform::filesDragDrop(int target) {
    const std::vector<int> selected = rows_->SelectedRows();
    if (target < 0 || selected.empty()) return;
    rows_->MoveRows(selected, target);
    ListView_SetItemState(Item(IDC_FILES), -1, 0, LVIS_SELECTED);
}

// ---------------------------------------------------------------------------------------------
// Stop

void Tmainform::Cancel() {
    batch_->Cancel();
    // A running folder scan ends at once, whatever its thread is doing (it may be held up by a
    // dead share): what it found so far stays, and the scan's end runs now.
    scanstop = true;
    if (!scanning_) return;
    if (scan_) scan_->Stop();
    onterminate();
}

// ---------------------------------------------------------------------------------------------
// The automated run

void Tmainform::AutomatedContinuation() {
    if (RowCount() > 0) {
        // Unattended, a missing output folder ends the run instead of waiting in its box.
        if (exitWhenDone_ && !cfg.samefolder && !win::DirectoryExists(cfg.output)) {
            if (report_) report_("Output folder does not exist: " + cfg.output);
            CloseWithExitCode(3);
            return;
        }
        automatedBatch_ = true;
        automatedBatchStarted_ = true;
        Convert();
        return;
    }
    // Once its batch has started the window is the user's: an empty scan later ends nothing.
    if (automatedBatchStarted_) return;
    // Nothing to convert: the process ends at once with exit code 1, without the window's
    // close handling (no settings are saved).
    if (report_) report_("Nothing to convert: no .flv file was named or found in the folders named");
    exitCode_ = 1;
    ended_ = true;
    folderlist.clear();
    ShowWindow(hwnd_, SW_HIDE);
    if (quitOnClose_) PostQuitMessage(exitCode_);
}

void Tmainform::BatchEnded(const BatchCounts& counts) {
    if (!automatedBatch_) return;
    automatedBatch_ = false;
    // 0 only when every row is "Done!" or "Exists" (its target already there, left as it was): rows
    // the batch never started (a Stop while a row waited for its probe, or as the running rows
    // finished) were not converted either.
    const int done = counts.converted + counts.exists;
    const bool everyRowDone = done > 0 && done >= RowCount() && !counts.failed && !counts.skipped && !counts.stopped;
    if (exitWhenDone_) CloseWithExitCode(everyRowDone ? 0 : 2);
}

// Closes the window as the user would (the settings are saved), once the current message is done.
void Tmainform::CloseWithExitCode(int code) {
    exitCode_ = code;
    PostMessageA(hwnd_, WM_CLOSE, 0, 0);
}

}  // namespace korvella::window

#pragma once
// Tsettingsform: the modeless settings dialog. A navigation tree on the left picks one of its
// pages (general, a page per output format, tags, output, files, about). Every change goes into `cfg` at once; "Ok" and the close
// box only hide the dialog. While same-folder output is on, the dialog greys out the main
// window's output-folder controls.
#include <windows.h>
#include <commctrl.h>

#include <span>
#include <string>
#include <string_view>

namespace korvella::settings {

// The notebook's pages, in order; the tree's nodes have the same positions.
// The format pages follow the formats' order, so format f has page f + 1.
enum Page {
    kGeneralPage = 0,
    kMp3Page,
    kWavPage,
    kM4aPage,
    kOpusPage,
    kFlacPage,
    kOriginalAudioPage,
    kTagsPage,
    kOutputPage,
    kFilesPage,
    kAboutPage,
    kPageCount
};

struct SettingsSetup {
    HINSTANCE instance = nullptr;  // holds the dialog's resources
    HWND owner = nullptr;          // the main window
    // The main window's controls the same-folder option greys out.
    HWND selectpath = nullptr;
    HWND openfolder = nullptr;
    HWND path = nullptr;
    std::string versionText;  // the program's file version
};

class Tsettingsform {
public:
    // Creates the dialog hidden and loads its controls from cfg (FormCreate).
    explicit Tsettingsform(const SettingsSetup& setup);
    ~Tsettingsform();
    Tsettingsform(const Tsettingsform&) = delete;
    Tsettingsform& operator=(const Tsettingsform&) = delete;

    HWND Handle() const { return hwnd_; }
    // Shows the dialog without making it modal, centred over the owner when it was hidden;
    // brings it to the front when it is already shown.
    void Show();
    // Selects the tree node at position `node`, which brings up its page.
    void SelectNode(int node);
    // The tree keeps its selection highlighted while it does not have the focus.
    void KeepSelectionVisible();
    int ActivePage() const { return page_; }
    // Keyboard navigation inside the dialog; true when the message was used up.
    bool PreTranslateMessage(MSG& msg);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

    void FormCreate();
    void FillTree();
    void FillList(int id, std::span<const std::string_view> entries, int selected);
    void FillJobs();
    void FillMp3BitRates();
    void MakeFonts();
    void SetTreeImages();
    void SetAboutIcon();
    void SetClientSize();
    void OnDpiChanged(int dpi, const RECT& suggested);

    // Handlers.
    void OnCommand(int id, int code);
    void samefolderClick();
    void ShowMenuRegistration();
    void ShellMenuClick();
    void NavTreeView1Change(HTREEITEM node);
    void Label15Click();
    void Label17Click();
    void ShowPage(int page);
    // The Output page's choices that apply only while another is set.
    void EnableOutputChoices();
    void FileTypesChanged();
    void FileTypesDone();
    void RestoreFileTypes();

    // A check box's handler runs whenever its state changes, also when the program changes it.
    void SetChecked(int id, bool on);
    bool Checked(int id) const;
    void CheckChanged(int id);
    int32_t& ListField(int id);

    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    HWND hwnd_ = nullptr;
    SettingsSetup setup_;
    HIMAGELIST treeImages_ = nullptr;
    HFONT productFont_ = nullptr;
    HFONT linkFont_ = nullptr;
    HICON aboutIcon_ = nullptr;
    HFONT dialogFont_ = nullptr;  // the template's font again, made when the dpi changes
    int dpi_ = 96;                // of the dialog's monitor; sizes are designed at 96
    int page_ = kGeneralPage;
};

}  // namespace korvella::settings

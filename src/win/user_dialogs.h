#pragma once
// The questions the main window asks its user (message boxes, file dialogs) and the folders it
// shows in the file manager. They go through this one interface so that in-process tests can
// answer and observe them; the program uses Win32Dialogs.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace korvella::win {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A modal message box (MB_* flags); returns the button pressed (IDOK, IDYES, ...).
    virtual int Message(HWND owner, const std::string& text, const std::string& caption, UINT flags) = 0;
    // The multi-select open dialog; the chosen full names in the dialog's order, empty on cancel.
    // filter is "description|pattern".
    virtual std::vector<std::string> OpenFiles(HWND owner, const std::string& filter,
                                               const std::string& folder) = 0;
    // The save dialog (it asks itself before returning an existing name); nothing on cancel.
    virtual std::optional<std::string> SaveFile(HWND owner, const std::string& filter,
                                                const std::string& defaultExt, const std::string& folder) = 0;
    // Opens a folder in the file manager (the shell's "open"); a failure is not reported.
    virtual void ShowFolder(HWND owner, const std::string& folder) = 0;
    // The folder picker (Add folder, Browse): it shows the path of the selected folder and starts
    // at startFolder, or, when that is empty or missing, at the folder it showed last. The chosen
    // folder; nothing on cancel. Dialogs that are not asked to pick folders answer as on cancel.
    virtual std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder) {
        (void)owner;
        (void)startFolder;
        return std::nullopt;
    }
};

// The real dialogs of the platform.
class Win32Dialogs : public UserDialogs {
public:
    int Message(HWND owner, const std::string& text, const std::string& caption, UINT flags) override;
    std::vector<std::string> OpenFiles(HWND owner, const std::string& filter, const std::string& folder) override;
    std::optional<std::string> SaveFile(HWND owner, const std::string& filter, const std::string& defaultExt,
                                        const std::string& folder) override;
    void ShowFolder(HWND owner, const std::string& folder) override;
    std::optional<std::string> PickFolder(HWND owner, const std::string& startFolder) override;

private:
    std::string lastFolder_;  // where the picker was left: the next one starts there
};

}  // namespace korvella::win

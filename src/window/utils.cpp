/*
 * Opens the help viewer on a help file and starts the companion programs offered in the Tools
 * menu. kCompanions gives each entry a caption, a settings key, a program file, an argument and a
 * web page. runcompanion reads the program's folder from that key under HKEY_CURRENT_USER, then
 * either starts the program from there or tells the user it is missing and opens the page.
 */
#include "window/utils.h"

#include <stdexcept>

#include "settings/registry_store.h"
#include "win/file_attributes.h"
#include "win/reg_key.h"
#include "win/shell.h"
#include "window/mainform.h"

namespace korvella::window {

void openhelp(const std::string& file, const std::string& topic) {
    // A topic is appended to the help file's short path after "::"; topic "intro.htm" gives
    // "<short path>::intro.htm". An empty topic adds nothing.
    const std::string suffix = topic.empty() ? "" : "::" + topic;
    // The existence check runs first, so no viewer is started for a missing file. Both failures
    // raise the same error.
    if (!win::FileExists(file) || !win::ShellOpen(nullptr, "hh.exe", win::ShortPath(file) + suffix, SW_SHOW))
        throw std::runtime_error("Unable to open help file " + file);
}

// Every entry has an empty argument, so runcompanion passes the two-character argument "" to each
// program.
const std::array<Companion, 7> kCompanions = {{
    {"Quorvane Audio Cutter", "Software\\Quorvane\\AudioCutter", "audiocutter.exe", "",
     "https://www.quorvane.com/audiocutter/?ref=korvella"},
    {"Quorvane Video Joiner", "Software\\Quorvane\\VideoJoiner", "videojoiner.exe", "",
     "https://www.quorvane.com/videojoiner/?ref=korvella"},
    {"Quorvane Video Splitter", "Software\\Quorvane\\VideoSplitter", "videosplitter.exe", "",
     "https://www.quorvane.com/videosplitter/?ref=korvella"},
    {"Quorvane Tag Editor", "Software\\Quorvane\\TagEditor", "tageditor.exe", "",
     "https://www.quorvane.com/tageditor/?ref=korvella"},
    {"Quorvane CD Ripper", "Software\\Quorvane\\CDRipper", "cdripper.exe", "",
     "https://www.quorvane.com/cdripper/?ref=korvella"},
    {"Quorvane Screen Recorder", "Software\\Quorvane\\ScreenRecorder", "screenrecorder.exe", "",
     "https://www.quorvane.com/screenrecorder/?ref=korvella"},
    {"Quorvane DVD Burner", "Software\\Quorvane\\DVDBurner", "dvdburner.exe", "",
     "https://www.quorvane.com/dvdburner/?ref=korvella"},
}};

void runcompanion(win::UserDialogs& dialogs, HWND owner, const std::string& key, const std::string& program,
                  const std::string& argument, const std::string& webpage) {
    // The companion's folder; a key or value that is missing or unreadable means not installed.
    std::string folder;
    HKEY opened = nullptr;
    // The key is opened read-only, and UniqueKey closes it when the block ends, including when
    // ReadText throws.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        const win::UniqueKey owner(opened);
        try {
            // A missing "path" value gives an empty folder. A registry error is swallowed, which
            // also leaves the folder empty and counts as not installed.
            folder = settings::RegistryKeyStore(opened).ReadText("path").value_or("");
        } catch (const settings::ERegistryError&) {
        }
    }
    if (!folder.empty()) {
        // The stored folder is joined to the program name with nothing between, so it must end in
        // a backslash. The start's result is not checked, so a failed start shows the user
        // nothing.
        win::ShellOpen(nullptr, folder + program, "\"" + argument + "\"", SW_SHOW);
        return;
    }
    dialogs.Message(owner, "Component not installed.\r\nPlease download and install it from our site.",
                    kApplicationTitle, MB_OK);
    win::ShellOpen(nullptr, webpage, "", SW_SHOW);
}

}  // namespace korvella::window

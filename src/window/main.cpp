// Program entry of korvella.exe: the main window and the message loop.
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "media/properties.h"
#include "shellext/user_registration.h"
#include "win/console_report.h"
#include "win/file_paths.h"
#include "win/running_mark.h"
#include "win/user_dialogs.h"
#include "window/command_line.h"
#include "window/list_text.h"
#include "window/mainform.h"

namespace {

// The folder of this program file, with its trailing separator.
std::string ProgramFolder() { return korvella::window::FolderPart(korvella::win::ProgramFile()); }

// The command line's arguments after the program's name.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments = korvella::window::SplitCommandLine(GetCommandLineA());
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace korvella::window;
    const std::vector<std::string> arguments = Arguments();
    if (AsksForUsage(arguments)) {  // korvella.com prints it on the console itself
        MessageBoxA(nullptr, UsageText().c_str(), kApplicationTitle, MB_ICONINFORMATION | MB_OK);
        return 0;
    }
    if (const MenuSwitch menu = MenuRegistrationSwitch(arguments); menu != MenuSwitch::None) {
        try {  // the context menu for this user only; no window
            menu == MenuSwitch::Register ? korvella::shellext::RegisterForUser(ProgramFolder())
                                         : korvella::shellext::UnregisterForUser();
            return 0;
        } catch (const std::exception& e) {
            MessageBoxA(nullptr, ErrorDisplayText(e.what()).c_str(), kApplicationTitle, MB_ICONERROR | MB_OK);
            return 1;
        }
    }
    const korvella::win::UniqueHandle runningMark = korvella::win::HoldRunningMark();
    korvella::win::Win32Dialogs dialogs;
    // Only the automated run writes lines (a line per converted file and the summary), for a
    // console or korvella.com to show; an ordinary start never touches a console.
    korvella::win::ConsoleReport console;
    std::function<void(const std::string&)> report;
    if (!arguments.empty() && IsAutomateSwitch(arguments.front()))
        report = [&console](const std::string& line) { console.Line(line); };
    try {
        Tmainform mainform({instance, &dialogs, ProgramFolder(), true, arguments, report});
        // The properties window: made after the main window, hidden until a row's properties are asked.
        korvella::media::TFileInfo fileInfo(instance, mainform.Handle());
        mainform.FileInfo = &fileInfo;
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (mainform.PreTranslateMessage(msg) || fileInfo.PreTranslateMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return static_cast<int>(msg.wParam);
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, ErrorDisplayText(e.what()).c_str(), kApplicationTitle, MB_ICONERROR | MB_OK);
        return 1;
    }
}

#pragma once
// The progress shown on a window's taskbar button (ITaskbarList3): a bar in the normal or the
// error colour, or none. Where the taskbar offers no such interface nothing is shown and nothing
// fails.
#include <windows.h>
#include <shobjidl.h>

#include "win/com_ptr.h"

namespace korvella::win {

class TaskbarProgress {
public:
    enum class State { None, Normal, Error };

    explicit TaskbarProgress(HWND window) : window_(window) {}
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Shows percent (0 to 100) in the state's colour; State::None takes the bar away.
    void Show(State state, int percent = 0);

    // What the button shows since the last call that the taskbar accepted.
    State Shown() const { return state_; }
    int ShownPercent() const { return percent_; }

private:
    bool Connect();  // the taskbar's interface, asked for at the first use

    HWND window_;
    bool tried_ = false;
    bool comStarted_ = false;
    ComPtr<ITaskbarList3> taskbar_;
    State state_ = State::None;
    int percent_ = 0;
};

}  // namespace korvella::win

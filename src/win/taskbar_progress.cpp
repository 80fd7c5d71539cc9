/*
 * Drives a window's taskbar progress through ITaskbarList3, connecting at the first Show and
 * recording a state only after the taskbar accepts it.
 */
#include "win/taskbar_progress.h"

namespace korvella::win {

TaskbarProgress::~TaskbarProgress() {
    if (taskbar_ && state_ != State::None) taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
    // Released before CoUninitialize, while COM is still initialised on this thread.
    taskbar_.reset();
    if (comStarted_) CoUninitialize();
}

bool TaskbarProgress::Connect() {
    // Connection is attempted only once; a failure stays final.
    if (tried_) return static_cast<bool>(taskbar_);
    tried_ = true;
    // S_FALSE (COM already started on this thread) also counts as success, so it is balanced by
    // CoUninitialize too.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                taskbar_.put_void())) ||
        FAILED(taskbar_->HrInit()))
        taskbar_.reset();
    return static_cast<bool>(taskbar_);
}

void TaskbarProgress::Show(State state, int percent) {
    if (!Connect()) return;
    const TBPFLAG flag = state == State::None ? TBPF_NOPROGRESS : state == State::Error ? TBPF_ERROR : TBPF_NORMAL;
    // On failure state_ and percent_ keep their old values, so Shown still reports what the button
    // shows.
    if (FAILED(taskbar_->SetProgressState(window_, flag))) return;
    if (state != State::None && FAILED(taskbar_->SetProgressValue(window_, percent, 100))) return;
    state_ = state;
    percent_ = state == State::None ? 0 : percent;
}

}  // namespace korvella::win

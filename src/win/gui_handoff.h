#pragma once
// Blocking hand-off from worker threads to the GUI thread.
//
// Workers never touch windows. When one has something for the GUI (progress, an outcome,
// a whole job to run), it calls Run(): the routine is sent to a hidden message-only window
// owned by the GUI thread, and the worker waits until the GUI thread has run it.
#include <windows.h>
#include <functional>

namespace korvella::win {

class GuiHandoff {
public:
    // Creates the hidden window on the calling thread, which becomes "the GUI thread".
    GuiHandoff();
    ~GuiHandoff();
    GuiHandoff(const GuiHandoff&) = delete;
    GuiHandoff& operator=(const GuiHandoff&) = delete;

    // Runs fn on the GUI thread and returns once it has returned; an exception thrown by
    // fn is rethrown in the caller. Called on the GUI thread itself, fn runs directly.
    void Run(const std::function<void()>& fn) const;

    DWORD GuiThreadId() const { return guiThread_; }

private:
    HWND window_ = nullptr;
    DWORD guiThread_ = 0;
};

// Waits for a handle on the GUI thread while still serving sent messages, so that workers
// blocked in GuiHandoff::Run can finish. Returns true when the handle was signalled.
bool WaitServingWorkers(HANDLE handle, DWORD timeoutMs);

// Serves messages on the calling thread until pred() is true or the time is up.
// Returns pred()'s last value.
bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs);

}  // namespace korvella::win

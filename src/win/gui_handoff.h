#pragma once
// Hand-off from worker threads to the GUI thread.
//
// Workers never touch windows. When one has something for the GUI (progress, an outcome,
// a whole job to run), it calls Run(): the routine is sent to a hidden message-only window
// owned by the GUI thread, and the worker waits until the GUI thread has run it. A worker that
// must not wait (it keeps finding or probing files while the window is busy) calls Post().
#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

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

    // Runs fn on the GUI thread later, in the order of the calls, and returns at once. Routines
    // posted while earlier ones still wait are run together, from one message. fn must not throw.
    // Routines not yet run when this object is destroyed are dropped: whoever posts must be
    // stopped before then.
    void Post(std::function<void()> fn);

    // Runs the routines posted so far; the hidden window calls it when woken by Post().
    void RunPosted();

    DWORD GuiThreadId() const { return guiThread_; }

private:

    HWND window_ = nullptr;
    DWORD guiThread_ = 0;
    std::mutex postedLock_;
    std::vector<std::function<void()>> posted_;
};

// Waits for a handle on the GUI thread while still serving sent messages, so that workers
// blocked in GuiHandoff::Run can finish. Returns true when the handle was signalled.
bool WaitServingWorkers(HANDLE handle, DWORD timeoutMs);

// Serves messages on the calling thread until pred() is true or the time is up.
// Returns pred()'s last value.
bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs);

}  // namespace korvella::win

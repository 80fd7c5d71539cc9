/*
 * Carries routines from worker threads to the GUI thread through a hidden message-only window
 * whose procedure runs them. Run sends a synchronous message carrying a Request on the caller's
 * stack, and any exception the routine throws travels back in it to be rethrown in the worker.
 * Post queues routines under a lock and posts one wake-up message per batch, which RunPosted
 * empties. WaitServingWorkers and PumpUntil let the GUI thread wait while still serving those
 * messages, so workers blocked in Run can finish.
 */
#include "win/gui_handoff.h"

#include <exception>
#include <stdexcept>

namespace korvella::win {
namespace {

constexpr UINT kRunRoutine = WM_APP + 1;
constexpr UINT kRunPosted = WM_APP + 2;  // lParam: the GuiHandoff whose posted routines wait
constexpr char kClassName[] = "KorvellaGuiHandoff";

// Lives on the waiting worker's stack; the window procedure fills error so Run can rethrow it
// there.
struct Request {
    const std::function<void()>* fn;
    std::exception_ptr error;
};

LRESULT CALLBACK HandoffProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunRoutine) {
        auto* request = reinterpret_cast<Request*>(lp);
        try {
            (*request->fn)();
        } catch (...) {
            request->error = std::current_exception();
        }
        return 0;
    }
    if (msg == kRunPosted) {
        reinterpret_cast<GuiHandoff*>(lp)->RunPosted();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void RegisterHandoffClass() {
    // A function-local static registers the class once per process; a failed registration stays 0,
    // so every later construction throws as well.
    static const ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HandoffProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc);
    }();
    if (!atom) throw std::runtime_error("Cannot register the hand-off window class");
}

}  // namespace

GuiHandoff::GuiHandoff() : guiThread_(GetCurrentThreadId()) {
    RegisterHandoffClass();
    // Created on the constructing thread, so its messages are dispatched only there; HWND_MESSAGE
    // keeps it invisible.
    window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (!window_) throw std::runtime_error("Cannot create the hand-off window");
}

GuiHandoff::~GuiHandoff() {
    if (window_) DestroyWindow(window_);
}

void GuiHandoff::Run(const std::function<void()>& fn) const {
    if (GetCurrentThreadId() == guiThread_) {
        fn();
        return;
    }
    Request request{&fn, nullptr};
    // SendMessageA blocks until the GUI thread's procedure returns, so fn and request stay alive
    // throughout.
    SendMessageA(window_, kRunRoutine, 0, reinterpret_cast<LPARAM>(&request));
    if (request.error) std::rethrow_exception(request.error);
}

void GuiHandoff::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.push_back(std::move(fn));
    // One message wakes the GUI thread for every routine posted until it runs them.
    if (posted_.size() == 1) PostMessageA(window_, kRunPosted, 0, reinterpret_cast<LPARAM>(this));
}

void GuiHandoff::RunPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(postedLock_);
        // Taking the batch and running it outside the lock lets a routine call Post without
        // deadlocking, and because posted_ is now empty, such a Post sends a fresh wake-up
        // message.
        batch.swap(posted_);
    }
    for (const auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            // Nobody waits for a posted routine's outcome; the next ones still run.
        }
    }
}

bool WaitServingWorkers(HANDLE handle, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction survives GetTickCount wrapping: start 0xFFFFFF00, now 0x100 gives
        // elapsed 0x200.
        DWORD elapsed = GetTickCount() - start;
        DWORD left = timeoutMs == INFINITE ? INFINITE : (elapsed >= timeoutMs ? 0 : timeoutMs - elapsed);
        // QS_SENDMESSAGE wakes only for sent messages, such as Run's, not for posted messages or
        // input.
        DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_OBJECT_0 + 1) return false;
        MSG msg;  // serves the pending sent messages
        // Peeking with PM_QS_SENDMESSAGE dispatches the pending sent messages and removes nothing
        // from the queue.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!pred()) {
        // pred is checked once more so a condition met during the last pump still counts.
        if (GetTickCount() - start >= timeoutMs) return pred();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

}  // namespace korvella::win

#pragma once
// GuiBatches: items handed from worker threads to the GUI thread without waiting. Push() never
// blocks; the GUI thread receives everything pushed since its last delivery in one call, in the
// order pushed, so a worker that finds or probes thousands of files wakes the GUI thread only as
// often as it can take them. Copies share one channel: a worker may keep a copy after its owner
// has closed the channel and let go of it; its pushes then go nowhere.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "win/gui_handoff.h"

namespace korvella::win {

template <class T>
class GuiBatches {
public:
    using Deliver = std::function<void(std::vector<T> items)>;

    // `deliver` runs on the GUI thread of `gui`, which must outlive every push before Close().
    GuiBatches(GuiHandoff& gui, Deliver deliver) : state_(std::make_shared<State>()) {
        state_->gui = &gui;
        state_->deliver = std::move(deliver);
    }

    // Any thread. False once the channel is closed.
    bool Push(T item) const {
        State& s = *state_;
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.closed) return false;
        s.items.push_back(std::move(item));
        if (!s.posted) {
            s.posted = true;
            s.gui->Post([state = state_] { Run(state); });
        }
        return true;
    }

    // GUI thread: nothing more is delivered, also of what was pushed already; later pushes are
    // refused. After it returns no worker reaches the GUI thread through this channel.
    void Close() const {
        std::lock_guard<std::mutex> lock(state_->lock);
        state_->closed = true;
        state_->items.clear();
    }

private:
    struct State {
        std::mutex lock;
        std::vector<T> items;
        bool posted = false;  // a delivery is on its way to the GUI thread
        bool closed = false;
        GuiHandoff* gui = nullptr;
        Deliver deliver;
    };

    static void Run(const std::shared_ptr<State>& s) {
        std::vector<T> items;
        {
            std::lock_guard<std::mutex> lock(s->lock);
            s->posted = false;
            if (s->closed) return;
            items.swap(s->items);
        }
        if (!items.empty()) s->deliver(std::move(items));
    }

    std::shared_ptr<State> state_;
};

}  // namespace korvella::win

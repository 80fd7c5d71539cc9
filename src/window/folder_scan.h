#pragma once
// FolderScan: one walk over queued folders for files of the taken types, on a thread of its own, so that a
// large tree or a slow or dead network share never holds up the window. Each folder is walked
// depth first in the order the file system gives its entries (every attribute kind; folder
// links are not followed), the folders in the order they were queued. The files found reach the
// window's thread in batches, in the order found, and then the walk's end.
//
// Stop() ends the walk for the window at once: nothing more arrives from it, whatever the
// thread is doing. A thread held up by the file system (a dead share) is left to end by itself
// when the system lets it go; it touches nothing of the window's then.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/file_types.h"
#include "win/gui_batches.h"
#include "win/gui_handoff.h"

namespace korvella::window {

class FolderScan {
public:
    struct Events {
        // Files found since the last call, in walk order.
        std::function<void(std::vector<std::string> files)> found;
        // The walk has ended (after the last found); not after Stop().
        std::function<void()> ended;
    };
    // A walk of `folders` for files of `types`, into subfolders when `deep`; it starts with
    // Start(). The events run on the thread of `gui`.
    FolderScan(win::GuiHandoff& gui, std::vector<std::string> folders, bool deep, settings::FileTypes types,
               Events events);
    ~FolderScan();  // stops the walk
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Adds a folder to the walk, after those queued before it. False when the walk has already
    // passed its last folder (its end is on the way): the folder is not walked.
    bool Queue(const std::string& folder);
    // Starts the walk's thread (once; not after Stop()).
    void Start();
    void Stop();

private:
    struct Walk;
    std::shared_ptr<Walk> walk_;  // shared with the thread
    bool started_ = false;
};

}  // namespace korvella::window

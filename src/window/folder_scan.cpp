#include "window/folder_scan.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>


namespace korvella::window {

// What the scan thread and the window share. Found files travel as paths; the walk's end as an
// empty entry.
struct FolderScan::Walk {
    Walk(win::GuiHandoff& gui, win::GuiBatches<std::optional<std::string>>::Deliver deliver)
        : out(gui, std::move(deliver)) {}

    std::mutex lock;
    std::deque<std::string> folders;  // still to walk
    bool passedEnd = false;           // no folder was left to take: the end is on its way
    std::atomic<bool> stop{false};
    bool deep = false;
    settings::FileTypes types{settings::kDefaultFileTypes};
    win::GuiBatches<std::optional<std::string>> out;

    // The next queued folder, or nothing when the walk is over.
    std::optional<std::string> NextFolder() {
        std::lock_guard<std::mutex> guard(lock);
        if (folders.empty() || stop) {
            passedEnd = true;
            return std::nullopt;
        }
        std::string folder = std::move(folders.front());
        folders.pop_front();
        return folder;
    }

    void FindFiles(std::string folder) {
        if (stop) return;
        if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
        WIN32_FIND_DATAA found;
        // A folder that is missing or cannot be read yields nothing.
        const HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        struct Close { HANDLE h; ~Close() { FindClose(h); } } close{search};
        do {
            const std::string name = found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Depth first. Links to folders (junctions, symbolic links) are not followed: one
                // pointing at its own parent would walk the same files again and again.
                if (deep && name != "." && name != ".." && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    FindFiles(folder + name);
            } else if (types.Takes(name)) {
                if (!out.Push(folder + name)) return;  // stopped
            }
        } while (!stop && FindNextFileA(search, &found));
    }

    static void Run(const std::shared_ptr<Walk>& walk) {
        try {
            while (const auto folder = walk->NextFolder()) walk->FindFiles(*folder);
        } catch (const std::exception&) {
            // Out of memory while walking: the walk ends with what it found.
        }
        walk->out.Push(std::nullopt);
    }
};

FolderScan::FolderScan(win::GuiHandoff& gui, std::vector<std::string> folders, bool deep, settings::FileTypes types,
                       Events events) {
    auto deliver = [events = std::move(events)](std::vector<std::optional<std::string>> items) {
        std::vector<std::string> files;
        files.reserve(items.size());
        bool ended = false;
        for (auto& item : items) {
            if (item)
                files.push_back(std::move(*item));
            else
                ended = true;
        }
        if (!files.empty()) events.found(std::move(files));
        if (ended) events.ended();
    };
    walk_ = std::make_shared<Walk>(gui, std::move(deliver));
    walk_->deep = deep;
    walk_->types = std::move(types);
    walk_->folders.assign(folders.begin(), folders.end());
}

void FolderScan::Start() {
    if (started_ || walk_->stop) return;
    // The thread keeps the shared part alive for as long as it runs; it is not waited for.
    std::thread([walk = walk_] { Walk::Run(walk); }).detach();
    started_ = true;
}

FolderScan::~FolderScan() { Stop(); }

bool FolderScan::Queue(const std::string& folder) {
    std::lock_guard<std::mutex> guard(walk_->lock);
    if (walk_->passedEnd || walk_->stop) return false;
    walk_->folders.push_back(folder);
    return true;
}

void FolderScan::Stop() {
    walk_->stop = true;
    walk_->out.Close();
}

}  // namespace korvella::window

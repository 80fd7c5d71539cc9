#pragma once
// BatchController: converts the rows of the conversion list through the conversion job. For each
// row it works out the target file, asks before overwriting, builds the encoder's options from the
// settings, starts the job and follows it through the job's events; it also owns Stop.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/pipeconvert.h"
#include "window/list_rows.h"
#include "window/user_dialogs.h"

namespace korvella::window {

struct BatchSetup {
    HWND window = nullptr;       // the main window: owner of the questions that have one
    HWND progressBar = nullptr;  // range 0 to 100
    ListRows* rows = nullptr;
    UserDialogs* dialogs = nullptr;
    std::string encoderPath;     // the program's folder followed by "/ffmpeg.exe"
    std::function<bool()> scanning;  // whether a folder scan runs (a batch does not start then)
};

class BatchController {
public:
    explicit BatchController(const BatchSetup& setup);
    ~BatchController();  // stops a running job, without its events, and waits for its worker
    BatchController(const BatchController&) = delete;
    BatchController& operator=(const BatchController&) = delete;

    // The Convert command.
    void Convert();
    // Prepares and starts the conversion of row `index`, or of the next row that can start.
    void ConvertItem(int index);
    // The Stop command's part in the batch: the running conversion ends, no further row starts.
    void Cancel();
    bool converting() const { return converting_; }

    // The list is about to lose row `row` / every row.
    void RowRemoving(int row);
    void Clearing();

    bool batchstop = false;  // start no further row
    engine::TPipeConvert& Job() { return *job_; }

private:
    // Job events.
    void DoOnConvertStatus(int32_t position);
    void DoOnConvertFinished();
    void DoOnConvertError();
    void EndBatch();
    // What starting one row came to.
    enum class RowStart { Started, Skipped, Failed, Vanished };
    RowStart StartRow(int index);
    void RunningRowRemoved(int resumeIndex);

    HWND window_;
    HWND progressBar_;
    ListRows& rows_;
    UserDialogs& dialogs_;
    std::string encoderPath_;
    std::function<bool()> scanning_;
    std::unique_ptr<engine::TPipeConvert> job_;

    bool converting_ = false;
    uint32_t runningRow_ = 0;     // id of the row being converted
    int resumeIndex_ = 0;         // where the batch goes on when that row was removed
    bool runningRemoved_ = false; // that row left the list while its encoder ran
    std::string runningTarget_;   // the file the running row writes
    std::string finishedFolder_;  // folder of the last file written by this batch
};

}  // namespace korvella::window

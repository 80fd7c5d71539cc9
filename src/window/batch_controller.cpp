#include "window/batch_controller.h"

#include <commctrl.h>

#include <algorithm>

#include "settings/config.h"
#include "win/file_attributes.h"
#include "win/file_paths.h"
#include "window/batch_options.h"
#include "window/list_text.h"

namespace korvella::window {

using settings::cfg;

BatchController::BatchController(const BatchSetup& setup)
    : window_(setup.window), progressBar_(setup.progressBar), rows_(*setup.rows), dialogs_(*setup.dialogs),
      encoderPath_(setup.encoderPath), scanning_(setup.scanning),
      job_(std::make_unique<engine::TPipeConvert>()) {}

BatchController::~BatchController() {
    // Without its events: nothing may start a row on a closing window.
    job_->OnConvertStatus = nullptr;
    job_->OnConvertFinished = nullptr;
    job_->OnConvertError = nullptr;
    job_.reset();
}

void BatchController::Convert() {
    if (!win::DirectoryExists(cfg.output) && !cfg.samefolder) {
        dialogs_.Message(nullptr, "Output folder does not exists! Please select another folder.", "Error!",
                         MB_ICONERROR | MB_OK);
        return;
    }
    if (rows_.Count() == 0) {
        dialogs_.Message(nullptr, "Conversion list is empty. Please add files before start conversion.",
                         "Warning!", MB_ICONWARNING | MB_OK);
        return;
    }
    if (converting_ || scanning_()) {
        dialogs_.Message(window_, "Conversion already started", "Operation in progress", MB_ICONWARNING | MB_OK);
        return;
    }
    converting_ = true;
    batchstop = false;
    finishedFolder_.clear();
    job_->OnConvertError = [this](engine::TPipeConvert&) { DoOnConvertError(); };
    job_->OnConvertFinished = [this](engine::TPipeConvert&, bool) { DoOnConvertFinished(); };
    job_->OnConvertStatus = [this](engine::TPipeConvert&, uint8_t, int32_t, int32_t, int32_t position) {
        DoOnConvertStatus(position);
    };
    ConvertItem(0);
}

void BatchController::ConvertItem(int index) {
    // Rows that cannot start (skipped by the user) are passed over; the batch ends after the
    // last row, on Stop, or when a row fails before its start.
    while (!batchstop && index < rows_.Count()) {
        switch (StartRow(index)) {
        case RowStart::Started: return;
        case RowStart::Skipped: {
            const int row = rows_.Find(runningRow_);
            index = row >= 0 ? row + 1 : resumeIndex_;
            break;
        }
        case RowStart::Vanished: index = resumeIndex_; break;
        case RowStart::Failed: EndBatch(); return;
        }
    }
    EndBatch();
}

BatchController::RowStart BatchController::StartRow(int index) {
    job_->ItemIndex = index;
    runningRow_ = rows_.Id(index);
    resumeIndex_ = index;
    runningRemoved_ = false;
    const std::string source = rows_.Text(index, kPathColumn);
    std::string target = TargetFile(cfg, source);

    if (win::FileExists(target) && cfg.askoverwrite) {
        const int answer = dialogs_.Message(nullptr, "This file already exists. Overwrite?", "Confirmation",
                                            MB_ICONQUESTION | MB_YESNO);
        if (answer != IDYES) {
            const int codec = std::clamp<int32_t>(cfg.codec, 0, 1);
            const auto chosen = dialogs_.SaveFile(window_, std::string(settings::savefilters[codec]),
                                                  std::string(settings::outputexts[codec]),
                                                  DialogFolder(cfg, source));
            if (!chosen) {
                // Declined to overwrite and chose no other name: the existing file stays.
                const int row = rows_.Find(runningRow_);
                if (row < 0) return RowStart::Vanished;
                rows_.SetText(row, kStatusColumn, "Skipped");
                return RowStart::Skipped;
            }
            target = *chosen;
        }
    }
    // The list may have changed while a question was open.
    const int row = rows_.Find(runningRow_);
    if (row < 0) return RowStart::Vanished;
    if (batchstop) return RowStart::Skipped;
    job_->ItemIndex = row;

    // Never write the output over its own source.
    if (SamePath(win::FullPath(target), win::FullPath(source))) {
        rows_.SetText(row, kStatusColumn, "Failed");
        return RowStart::Failed;
    }
    rows_.SetText(row, kStatusColumn, "Processing...");
    runningTarget_ = target;
    job_->Convert(source, encoderPath_, EncoderArguments(cfg, target));
    return RowStart::Started;
}

void BatchController::DoOnConvertStatus(int32_t position) {
    SendMessageA(progressBar_, PBM_SETPOS, std::clamp(position, 0, 100), 0);
}

void BatchController::DoOnConvertFinished() {
    SendMessageA(progressBar_, PBM_SETPOS, 0, 0);
    const bool stopped = job_->LastJobStopped();
    const int row = rows_.Find(runningRow_);
    if (row >= 0) rows_.SetText(row, kStatusColumn, stopped ? "Stopped" : "Done!");
    if (stopped)
        DeleteFileA(runningTarget_.c_str());  // the encoder was cut off: the file is incomplete
    else
        finishedFolder_ = FolderPart(runningTarget_);
    if (batchstop || (stopped && !runningRemoved_)) {
        EndBatch();
        return;
    }
    ConvertItem(row >= 0 ? row + 1 : resumeIndex_);
}

void BatchController::DoOnConvertError() {
    SendMessageA(progressBar_, PBM_SETPOS, 0, 0);
    const int row = rows_.Find(runningRow_);
    if (row >= 0) rows_.SetText(row, kStatusColumn, "Failed");
    EndBatch();
}

void BatchController::EndBatch() {
    converting_ = false;
    // "Open the output folder when finished": the folder of the last file this batch wrote.
    if (cfg.openfolder && !finishedFolder_.empty()) dialogs_.ShowFolder(window_, finishedFolder_);
}

void BatchController::Cancel() {
    if (job_->Busy()) job_->Stop();
    batchstop = true;
}

void BatchController::RowRemoving(int row) {
    if (converting_ && rows_.Id(row) == runningRow_) RunningRowRemoved(row);
}

void BatchController::Clearing() {
    if (converting_ && rows_.Find(runningRow_) >= 0) RunningRowRemoved(0);
}

// The row being converted leaves the list: its encoder is stopped (nobody waits for that file
// any more, and a cut-off output is removed), and the batch goes on with the row that took
// its place.
void BatchController::RunningRowRemoved(int resumeIndex) {
    resumeIndex_ = resumeIndex;
    if (job_->Busy()) {
        runningRemoved_ = true;
        job_->Stop();
    }
}

}  // namespace korvella::window

#pragma once
// BatchController: converts the rows of the conversion list through conversion jobs. For each
// row it works out the target file, asks before overwriting, builds the encoder's options from the
// settings, starts a job and follows it through the job's events; it also owns Stop.
//
// Up to `jobs` rows convert at once (settings), each through a job of its own; with 1 the batch
// runs one row after the other. Rows start in list order, each at most once per batch; the batch
// follows its rows by their ids, so deleting, clearing or moving rows while it runs leaves every
// status right. One question at a time: while the overwrite question or the save dialog is open no
// row starts, and the running ones go on. A row whose target a running row is writing waits for
// it, then finds that file as existing. A failed row ends the batch (no further row starts, the
// running ones finish) unless `continueonerror` is set. A row whose encoder options depend on what
// its probe says (a copy of audio that fits, Original audio) waits for that probe, which is
// hurried, and holds back the rows after it; after a few seconds without an answer it is
// re-encoded.
//
// Each row's encoder writes a partial file beside the target (PartialFile), renamed onto the
// target when the row is done and removed on any other end: a file under the target's name is
// always complete.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/pipeconvert.h"
#include "settings/config.h"
#include "win/taskbar_progress.h"
#include "win/user_dialogs.h"
#include "window/list_text.h"
#include "window/list_rows.h"
#include "window/row_probes.h"

namespace korvella::window {

struct BatchSetup {
    HWND window = nullptr;       // the main window: owner of the questions that have one
    HWND progressBar = nullptr;  // range 0 to 100
    HWND statusBar = nullptr;    // says what the last batch came to
    ListRows* rows = nullptr;
    RowProbes* probes = nullptr;
    win::UserDialogs* dialogs = nullptr;
    std::string encoderPath;     // the program's folder followed by "/ffmpeg.exe"
    std::function<bool()> scanning;  // whether a folder scan runs (a batch does not start then)
    // Nobody answers questions (an automated run that ends by itself): an existing target is
    // skipped instead of asked about.
    bool unattended = false;
    std::function<void(const std::string&)> report;   // a line for each finished row and the summary
    std::function<void(const BatchCounts&)> ended;    // the batch is over
};

class BatchController {
public:
    explicit BatchController(const BatchSetup& setup);
    ~BatchController();  // stops the running jobs, without their events, and waits for their workers
    BatchController(const BatchController&) = delete;
    BatchController& operator=(const BatchController&) = delete;

    // The Convert command.
    void Convert();
    // The Stop command's part in the batch: the running conversions end, no further row starts.
    void Cancel();
    bool converting() const { return converting_; }

    // The list is about to lose row `row` / every row.
    void RowRemoving(int row);
    void Clearing();
    // The probe of the row with this id has answered.
    void ProbeAnswered(uint32_t id);

    bool batchstop = false;  // start no further row
    // What the window's taskbar button shows.
    const win::TaskbarProgress& Taskbar() const { return taskbar_; }

private:
    // One conversion at a time runs through each slot's job.
    struct Slot {
        std::unique_ptr<engine::TPipeConvert> job;
        uint32_t row = 0;      // id of the row it converts; 0 while idle
        std::string source;    // the file it reads
        std::string target;    // the file it writes
        std::string partial;   // the name it writes it under until it is done
        bool replace = false;  // the target existed and is to be overwritten
        std::string note;      // how its audio gets there, when not plainly encoded (RouteNote)
        int32_t position = 0;  // its progress, 0 to 100
    };
    // A name picked in the save dialog, with the settings and the audio the row was prepared with.
    struct Chosen {
        std::string target;
        settings::config settings;
        std::optional<SourceAudio> audio;  // what the target's extension was chosen for
    };
    // What preparing one row came to.
    enum class RowStart { Started, Skipped, Failed, Vanished, Waiting };

    // Starts rows until the batch has as many running as it may, or none is left to start; ends
    // the batch when nothing runs any more.
    void StartRows();
    // Prepares and starts the conversion of row `index` (its target, the overwrite question,
    // the encoder's options); an exception on the way fails the row.
    RowStart ConvertItem(int index);
    RowStart StartRow(uint32_t id);
    // The first row this batch has not taken up yet, or -1.
    int NextRow() const;
    Slot& IdleSlot();
    int Running() const;
    // Whether a running conversion writes `target`.
    bool BeingWritten(const std::string& target) const;
    void ShowProgress();
    void RowFailed(uint32_t id);
    // Shows how a row ended in its Status cell (and why, in its details) and reports it.
    void EndRow(int row, const char* status, const std::string& source, const std::string& target = "",
                const std::string& note = "", const std::string& details = "");
    void StopAwaitingProbe();
    // Row `id` waits for its probe, until it answers or the wait runs out.
    void AwaitProbe(uint32_t id);
    void DropProbeWait();
    UINT_PTR ProbeWaitTimer() const { return reinterpret_cast<UINT_PTR>(this); }  // the timer's id
    static void CALLBACK ProbeWaitElapsed(HWND window, UINT, UINT_PTR timer, DWORD);
    void EndBatch();

    // Job events.
    void DoOnConvertStatus(Slot& slot, int32_t position);
    void DoOnConvertFinished(Slot& slot);
    void DoOnConvertError(Slot& slot);

    HWND window_;
    HWND progressBar_;
    HWND statusBar_;
    ListRows& rows_;
    RowProbes& probes_;
    win::UserDialogs& dialogs_;
    std::string encoderPath_;
    std::function<bool()> scanning_;
    bool unattended_;
    std::function<void(const std::string&)> report_;
    std::function<void(const BatchCounts&)> ended_;
    const int32_t processors_;  // the machine's logical processors, for "automatic"
    std::vector<std::unique_ptr<Slot>> slots_;

    bool converting_ = false;
    bool halted_ = false;   // a row failed: no further row starts
    bool asking_ = false;   // the overwrite question or the save dialog is open
    uint32_t awaitingProbe_ = 0;  // id of the row that waits for its probe; 0: none
    uint32_t probeWaitOver_ = 0;  // id of the row that waited for its probe long enough
    std::unordered_set<uint32_t> taken_;  // rows this batch has started or passed over
    // Names picked in the save dialog for rows that wait for a running row writing that file.
    std::unordered_map<uint32_t, Chosen> chosen_;
    int limit_ = 1;     // conversions at once, taken from the settings as each row starts
    int finished_ = 0;  // rows this batch has finished with (whatever their end)
    BatchCounts counts_;  // how the rows still listed ended
    uint64_t startTick_ = 0;
    win::TaskbarProgress taskbar_;
    std::string finishedFolder_;  // folder of the last file written by this batch
};

}  // namespace korvella::window

#include "window/batch_controller.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "settings/config.h"
#include "settings/settings_store.h"
#include "win/environment.h"
#include "win/file_attributes.h"
#include "win/file_paths.h"
#include "win/text.h"
#include "window/batch_options.h"
#include "window/list_text.h"

namespace korvella::window {

using settings::cfg;

namespace {

// How long a row waits for its own probe before it is re-encoded without its answer: a damaged
// file can keep the probe busy far longer, and re-encoding is always right. The tests may set
// another wait in KORVELLA_PROBE_WAIT_MS (internal; not a setting).
constexpr DWORD kProbeWaitMs = 5000;

// Whether a file written under `name` would be the source itself, however the names are spelt.
bool IsItself(const std::string& name, const std::string& source) {
    return win::SameFile(name, source) || SamePath(win::FullPath(name), win::FullPath(source));
}

// The output format's name as the user picked it; for the source's own audio, its file type.
std::string FormatName(const settings::config& c, const RowPlan& plan) {
    if (c.codec >= 0 && c.codec < settings::kOriginalAudio) return std::string(settings::formats[c.codec]);
    std::string name = plan.extension;
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    return name;
}

}  // namespace

BatchController::BatchController(const BatchSetup& setup)
    : window_(setup.window), progressBar_(setup.progressBar), statusBar_(setup.statusBar), rows_(*setup.rows),
      probes_(*setup.probes), dialogs_(*setup.dialogs), encoderPath_(setup.encoderPath), scanning_(setup.scanning),
      unattended_(setup.unattended), report_(setup.report), ended_(setup.ended),
      processors_(settings::LogicalProcessors()), taskbar_(setup.window) {}

BatchController::~BatchController() {
    KillTimer(window_, ProbeWaitTimer());
    // Without their events: nothing may start a row on a closing window.
    std::vector<std::string> cutOff;
    for (auto& slot : slots_) {
        slot->job->OnConvertStatus = nullptr;
        slot->job->OnConvertFinished = nullptr;
        slot->job->OnConvertError = nullptr;
        if (slot->row) cutOff.push_back(slot->partial);
    }
    slots_.clear();  // each job stops its worker and waits for it
    for (const std::string& partial : cutOff) DeleteFileA(partial.c_str());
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
    halted_ = false;
    DropProbeWait();
    probeWaitOver_ = 0;
    taken_.clear();
    chosen_.clear();
    finished_ = 0;
    counts_ = {};
    startTick_ = GetTickCount64();
    finishedFolder_.clear();
    SetWindowTextA(statusBar_, "");
    StartRows();
}

void BatchController::StartRows() {
    // While a question is open no row starts; the row it is about goes on once it is answered.
    if (!converting_ || asking_) return;
    limit_ = settings::JobLimit(cfg.jobs, processors_);
    while (!batchstop && !halted_ && Running() < limit_) {
        const int index = NextRow();
        // A row that waits for a running one holds back the rows after it: rows start in order.
        if (index < 0 || ConvertItem(index) == RowStart::Waiting) break;
    }
    ShowProgress();
    if (Running() == 0 && !asking_ && !awaitingProbe_) EndBatch();
}

BatchController::RowStart BatchController::ConvertItem(int index) {
    const uint32_t id = rows_.Id(index);
    taken_.insert(id);
    RowStart outcome;
    try {
        outcome = StartRow(id);
    } catch (const std::exception&) {
        // Whatever kept the row from starting (no thread, no memory, a dialog that failed), it
        // fails like a row whose encoder failed, and the batch goes on as after any failure.
        asking_ = false;
        const int row = rows_.Find(id);
        if (row >= 0) EndRow(row, "Failed", rows_.Text(row, kPathColumn));
        outcome = RowStart::Failed;
    }
    if (outcome == RowStart::Waiting) taken_.erase(id);
    if (outcome == RowStart::Failed) RowFailed(id);
    if (outcome == RowStart::Failed || outcome == RowStart::Skipped || outcome == RowStart::Vanished) ++finished_;
    return outcome;
}

BatchController::RowStart BatchController::StartRow(uint32_t id) {
    const auto picked = chosen_.find(id);
    const bool asked = picked != chosen_.end();
    // The target and the encoder's options come from one copy of the settings, taken as the row
    // is prepared: settings changed while a question is open apply to the rows after it.
    const settings::config settings = asked ? picked->second.settings : cfg;

    // A row whose options depend on its probe waits for that probe, hurried, and holds back the
    // rows after it, but only a few seconds: then it is re-encoded without the answer.
    if (awaitingProbe_ != id) DropProbeWait();
    if (!asked && NeedsProbe(settings) && !probes_.Audio(id) && probeWaitOver_ != id) {
        probes_.Hurry(id);
        if (awaitingProbe_ != id) AwaitProbe(id);
        return RowStart::Waiting;
    }
    DropProbeWait();
    int row = rows_.Find(id);
    const std::string source = rows_.Text(row, kPathColumn);
    // Copied, encoded or decoded into FLAC, and so the target's extension, as the audio is; a
    // name picked in the save dialog keeps the audio its extension was chosen for.
    // The probe's answer, where there is one, also names the audio track the row converts.
    const std::optional<SourceAudio> audio = asked ? picked->second.audio : probes_.Audio(id);
    const RowPlan plan = PlanRow(settings, audio);
    std::string target = asked ? picked->second.target : TargetFile(settings, source, audio);
    // An audio file already in the output's format, written beside itself, would be its own
    // target: it is left as it is, and the row says why.
    if (!asked && IsItself(target, source)) {
        EndRow(row, "Skipped", source, "", "", "the file is already " + FormatName(settings, plan));
        ++counts_.skipped;
        return RowStart::Skipped;
    }
    // Two rows never write one file at once: this one waits until the running one has finished,
    // and then finds that file as existing.
    if (BeingWritten(target)) return RowStart::Waiting;

    if (!asked && win::FileExists(target) && settings.askoverwrite) {
        if (unattended_) {  // nobody to ask: the existing file stays
            EndRow(row, "Skipped", source);
            ++counts_.skipped;
            return RowStart::Skipped;
        }
        asking_ = true;
        const int answer = dialogs_.Message(nullptr, "This file already exists. Overwrite?", "Confirmation",
                                            MB_ICONQUESTION | MB_YESNO);
        std::optional<std::string> chosen;
        if (answer != IDYES)
            chosen = dialogs_.SaveFile(window_, plan.filter, plan.extension, DialogFolder(settings, source));
        asking_ = false;
        // The list and the batch may have changed while the question was open.
        row = rows_.Find(id);
        if (row < 0) return RowStart::Vanished;
        if (answer != IDYES) {
            if (!chosen) {
                // Declined to overwrite and chose no other name: the existing file stays.
                EndRow(row, "Skipped", source);
                ++counts_.skipped;
                return RowStart::Skipped;
            }
            target = *chosen;
            if (BeingWritten(target)) {
                chosen_[id] = Chosen{target, settings, audio};
                return RowStart::Waiting;
            }
        }
        if (batchstop || halted_) return RowStart::Skipped;  // not started: the row keeps its status
    }
    chosen_.erase(id);

    // Never write the output, nor the file it is written as, over its own source, however the
    // names are spelt.
    const std::string partial = PartialFile(target);
    for (const std::string& written : {target, partial}) {
        if (IsItself(written, source)) {
            EndRow(row, "Failed", source);
            return RowStart::Failed;
        }
    }
    DeleteFileA(partial.c_str());  // left by a run that was cut off (a crash, a power cut)
    rows_.SetText(row, kStatusColumn, "Processing...");
    const std::string note = RouteNote(plan.route);
    rows_.SetText(row, kFormatColumn, WithRouteNote(rows_.Text(row, kFormatColumn), note));
    Slot& slot = IdleSlot();
    slot.job->ItemIndex = row;
    slot.job->Convert(source, encoderPath_, RowArguments(settings, audio, partial));
    slot.row = id;
    slot.source = source;
    slot.target = target;
    slot.partial = partial;
    // The finished file replaces the target only where overwriting it was chosen (asked, or not
    // to be asked); a file that appears there meanwhile is not written over.
    slot.replace = win::FileExists(target);
    slot.note = note;
    slot.position = 0;
    rows_.SetProgress(id, 0);
    return RowStart::Started;
}

int BatchController::NextRow() const {
    for (int i = 0; i < rows_.Count(); ++i)
        if (!taken_.count(rows_.Id(i))) return i;
    return -1;
}

BatchController::Slot& BatchController::IdleSlot() {
    for (auto& slot : slots_)
        if (!slot->row) return *slot;
    auto slot = std::make_unique<Slot>();
    Slot* s = slot.get();
    s->job = std::make_unique<engine::TPipeConvert>();
    s->job->OnConvertError = [this, s](engine::TPipeConvert&) { DoOnConvertError(*s); };
    s->job->OnConvertFinished = [this, s](engine::TPipeConvert&, bool) { DoOnConvertFinished(*s); };
    s->job->OnConvertStatus = [this, s](engine::TPipeConvert&, uint8_t, int32_t, int32_t, int32_t position) {
        DoOnConvertStatus(*s, position);
    };
    slots_.push_back(std::move(slot));
    return *s;
}

int BatchController::Running() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->row != 0; }));
}

bool BatchController::BeingWritten(const std::string& target) const {
    // The target, and the name it is written as, against those of each running row.
    const std::string names[] = {target, PartialFile(target)};
    return std::any_of(slots_.begin(), slots_.end(), [&](const auto& s) {
        if (!s->row) return false;
        for (const std::string& name : names) {
            const std::string full = win::FullPath(name);
            for (const std::string* running : {&s->target, &s->partial})
                if (SamePath(win::FullPath(*running), full) || win::SameFile(*running, name)) return true;
        }
        return false;
    });
}

void BatchController::RowFailed(uint32_t id) {
    if (rows_.Find(id) >= 0) ++counts_.failed;
    if (!cfg.continueonerror) halted_ = true;
}

// The batch's progress: the rows it has finished and the running rows' positions, over all the
// rows it handles. The bottom bar shows it when several rows run at once, and otherwise the running
// row's position; the taskbar button always shows it, in the error colour once a row has failed.
void BatchController::ShowProgress() {
    int64_t done = int64_t{finished_} * 100;
    int total = finished_;
    int32_t running = 0;
    for (const auto& s : slots_) {
        if (!s->row) continue;
        done += s->position;
        running = s->position;
        ++total;
    }
    for (int i = 0; i < rows_.Count(); ++i)
        if (!taken_.count(rows_.Id(i))) ++total;
    const int overall = total ? static_cast<int>(done / total) : 0;
    SendMessageA(progressBar_, PBM_SETPOS, static_cast<WPARAM>(limit_ <= 1 ? running : overall), 0);
    taskbar_.Show(counts_.failed ? win::TaskbarProgress::State::Error : win::TaskbarProgress::State::Normal,
                  overall);
}

void BatchController::DoOnConvertStatus(Slot& slot, int32_t position) {
    slot.position = std::clamp(position, 0, 100);  // a time beyond the duration shows as full
    rows_.SetProgress(slot.row, slot.position);
    ShowProgress();
}

void BatchController::DoOnConvertFinished(Slot& slot) {
    // Stopped only when the encoder was really cut off; a stop that came after it had finished
    // leaves a complete file.
    const bool stopped = slot.job->LastJobStopped();
    if (stopped) {
        DeleteFileA(slot.partial.c_str());  // the file is incomplete; the target was never touched
    } else {
        // The finished file takes the target's name, on disk before the row says "Done!". A file
        // that cannot take it (a target that appeared meanwhile, a folder gone) fails the row.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (slot.replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExA(slot.partial.c_str(), slot.target.c_str(), flags)) {
            DoOnConvertError(slot);
            return;
        }
        finishedFolder_ = FolderPart(slot.target);
    }
    const int row = rows_.Find(slot.row);
    if (row >= 0) {
        EndRow(row, stopped ? "Stopped" : "Done!", slot.source, slot.target, slot.note);
        ++(stopped ? counts_.stopped : counts_.converted);
    }
    rows_.SetProgress(slot.row, -1);
    slot.row = 0;
    ++finished_;
    StartRows();
}

void BatchController::DoOnConvertError(Slot& slot) {
    DeleteFileA(slot.partial.c_str());  // whatever the encoder wrote is incomplete
    const uint32_t id = slot.row;
    const int row = rows_.Find(id);
    if (row >= 0) EndRow(row, "Failed", slot.source);
    rows_.SetProgress(id, -1);
    slot.row = 0;
    ++finished_;
    RowFailed(id);
    StartRows();
}

void BatchController::EndRow(int row, const char* status, const std::string& source, const std::string& target,
                             const std::string& note, const std::string& details) {
    rows_.SetText(row, kStatusColumn, status);
    rows_.SetDetails(row, details);
    if (report_) report_(RowReportLine(status, source, target, note, details));
}

void BatchController::EndBatch() {
    converting_ = false;
    SendMessageA(progressBar_, PBM_SETPOS, 0, 0);
    taskbar_.Show(win::TaskbarProgress::State::None);
    const std::string summary = BatchSummary(counts_, static_cast<int64_t>(GetTickCount64() - startTick_));
    SetWindowTextA(statusBar_, summary.c_str());
    if (report_) report_(summary);
    if (ended_) ended_(counts_);
    // "Open the output folder when finished": the folder of the last file this batch wrote.
    if (cfg.openfolder && !finishedFolder_.empty()) dialogs_.ShowFolder(window_, finishedFolder_);
}

void BatchController::Cancel() {
    for (auto& slot : slots_)
        if (slot->row) slot->job->Stop();
    batchstop = true;
    StopAwaitingProbe();
}

void BatchController::ProbeAnswered(uint32_t id) {
    if (!converting_ || id != awaitingProbe_) return;
    DropProbeWait();
    StartRows();
}

void BatchController::AwaitProbe(uint32_t id) {
    awaitingProbe_ = id;
    // A window's timer keeps the id it is given (a thread's would not): the callback finds this
    // controller by it.
    if (window_)
        SetTimer(window_, ProbeWaitTimer(), win::MillisecondsFromEnvironment("KORVELLA_PROBE_WAIT_MS", kProbeWaitMs),
                 &BatchController::ProbeWaitElapsed);
}

void BatchController::DropProbeWait() {
    if (!awaitingProbe_) return;
    KillTimer(window_, ProbeWaitTimer());
    awaitingProbe_ = 0;
}

void CALLBACK BatchController::ProbeWaitElapsed(HWND window, UINT, UINT_PTR timer, DWORD) {
    KillTimer(window, timer);
    auto* self = reinterpret_cast<BatchController*>(timer);
    if (!self->converting_ || !self->awaitingProbe_) return;
    self->probeWaitOver_ = self->awaitingProbe_;  // that row now starts without its probe's answer
    self->awaitingProbe_ = 0;
    self->StartRows();
}

// Nothing waits for a probe any more; a batch with nothing running ends.
void BatchController::StopAwaitingProbe() {
    if (!awaitingProbe_) return;
    DropProbeWait();
    if (converting_ && Running() == 0 && !asking_) EndBatch();
}

// A running row that leaves the list has its encoder stopped (nobody waits for that file any
// more, and the cut-off output is removed); the batch goes on with the rows it has not taken up.
void BatchController::RowRemoving(int row) {
    const uint32_t id = rows_.Id(row);
    for (auto& slot : slots_)
        if (slot->row == id) slot->job->Stop();
}

void BatchController::Clearing() {
    StopAwaitingProbe();  // every waiting probe is dropped with the rows
    for (auto& slot : slots_)
        if (slot->row) slot->job->Stop();
}

}  // namespace korvella::window

#include "window/batch_controller.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

#include "settings/config.h"
#include "settings/settings_store.h"
#include "win/environment.h"
#include "win/file_attributes.h"
#include "win/file_paths.h"
#include "win/handle.h"
#include "win/text.h"
#include "window/batch_options.h"
#include "window/list_text.h"
#include "window/output_tags.h"

namespace korvella::window {

using settings::cfg;

namespace {

// How long a row waits for its own probe before it is re-encoded without its answer: a damaged
// file can keep the probe busy far longer, and re-encoding is always right. The tests may set
// another wait in KORVELLA_PROBE_WAIT_MS (internal; not a setting).
constexpr DWORD kProbeWaitMs = 5000;
// Room left on a disk below which a failed write means it is full.
constexpr uint64_t kNearlyFullDisk = 1024 * 1024;

// The share of a loudness row's progress its measuring pass takes: about its share of the time
// (it decodes and measures; the second pass also encodes): about 2.5 s against 4.5 s for five
// minutes to MP3.
constexpr int32_t kMeasureShare = 35;

std::string LowerFullPath(const std::string& path) {
    std::string full = win::FullPath(path);
    for (char& ch : full) ch = ch == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return full;
}

// Makes `folder` and the folders above it that are missing; false when one cannot be made.
bool MakeFolders(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.empty() || win::DirectoryExists(path)) return true;
    const std::string parent = FolderPart(path);
    if (!parent.empty() && parent.size() < path.size() && !MakeFolders(parent)) return false;
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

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
    if (!win::DirectoryExists(cfg.output) && !cfg.samefolder && !OfferToCreateOutputFolder()) {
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
    written_.clear();
    SetWindowTextA(statusBar_, "");
    StartRows();
}

bool BatchController::OfferToCreateOutputFolder() {
    if (cfg.output.empty() || unattended_) return false;
    const std::string folder = cfg.output;
    if (dialogs_.Message(window_, "The output folder " + folder + " does not exist. Create it?", "Confirmation",
                         MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    const int made = SHCreateDirectoryExA(window_, win::FullPath(folder).c_str(), nullptr);
    if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) return true;
    dialogs_.Message(window_, "The output folder " + folder + " could not be created: " + win::SystemMessage(made),
                     "Error!", MB_ICONERROR | MB_OK);
    return false;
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
    rows_.SetDetails(index, "");  // what the row's last run said no longer holds
    RowStart outcome;
    try {
        outcome = StartRow(id);
    } catch (const std::exception& e) {
        // Whatever kept the row from starting (no thread, no memory, a dialog that failed), it
        // fails like a row whose encoder failed, and the batch goes on as after any failure.
        asking_ = false;
        const int row = rows_.Find(id);
        if (row >= 0) EndRow(row, "Failed", rows_.Text(row, kPathColumn), "", e.what());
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
    // Tags come from the probe too.
    const bool needsProbe = NeedsProbe(settings) || settings.tags;
    if (!asked && needsProbe && !probes_.Audio(id) && probeWaitOver_ != id) {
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
    std::string target = asked ? picked->second.target : TargetFile(settings, source, audio, rows_.Root(row));
    // An audio file already in the output's format, written beside itself, would be its own
    // target: it is left as it is, and the row says why.
    if (!asked && IsItself(target, source)) {
        EndRow(row, "Skipped", source, "", "the file is already " + FormatName(settings, plan));
        ++counts_.skipped;
        return RowStart::Skipped;
    }
    std::string details;
    // A file this batch wrote, or is writing, is never written over: both are kept.
    if (!asked && WrittenByBatch(target)) {
        const std::string free = FreeName(target);
        details = FileNamePart(target) + " was written by this batch: written as " + FileNamePart(free);
        target = free;
    }
    // Two rows never write one file at once: a name picked in the save dialog waits until the
    // running row has finished, and then finds that file as existing.
    if (BeingWritten(target)) return RowStart::Waiting;

    if (!asked && win::FileExists(target) && !settings.askoverwrite && settings.whenexists != settings::kOverwrite) {
        if (settings.whenexists == settings::kSkipExisting) {  // left as it is; no encoder starts
            EndRow(row, "Exists", source, target, FileNamePart(target) + " is already there");
            ++counts_.exists;
            return RowStart::Skipped;
        }
        const std::string free = FreeName(target);
        details = FileNamePart(target) + " exists: written as " + FileNamePart(free);
        target = free;
    }

    if (!asked && win::FileExists(target) && settings.askoverwrite) {
        if (unattended_) {  // nobody to ask: the existing file stays
            EndRow(row, "Skipped", source, "", "a file of that name exists; it was kept");
            ++counts_.skipped;
            return RowStart::Skipped;
        }
        asking_ = true;
        // Owned by the main window, which it disables while it is open: no click reaches the
        // window's commands under it.
        const int answer = dialogs_.Message(window_, "This file already exists. Overwrite?\n" + win::FullPath(target),
                                            "Confirmation", MB_ICONQUESTION | MB_YESNO);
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
                EndRow(row, "Skipped", source, "", "not overwritten; no other name was chosen");
                ++counts_.skipped;
                return RowStart::Skipped;
            }
            target = *chosen;
            if (BeingWritten(target)) {
                chosen_[id] = Chosen{target, settings, audio};
                return RowStart::Waiting;
            }
        }
        if (batchstop || halted_) {  // not started: the row keeps its status
            rows_.SetDetails(row, "not started");
            return RowStart::Skipped;
        }
    }
    chosen_.erase(id);

    // Never write the output, nor the file it is written as, over its own source, however the
    // names are spelt.
    const std::string partial = PartialFile(target);
    for (const std::string& written : {target, partial}) {
        if (IsItself(written, source)) {
            EndRow(row, "Failed", source, "", "the output would overwrite the source");
            return RowStart::Failed;
        }
    }
    // Folders kept from a scanned tree are made as needed.
    if (!MakeFolders(FolderPart(target))) {
        EndRow(row, "Failed", source, "", "cannot make the folder " + FolderPart(target));
        return RowStart::Failed;
    }
    DeleteFileA(partial.c_str());  // left by a run that was cut off (a crash, a power cut)
    rows_.SetText(row, kStatusColumn, "Processing...");
    rows_.SetDetails(row, "");  // an earlier run's
    const std::string note = RouteNote(plan.route);
    rows_.SetText(row, kFormatColumn, WithRouteNote(rows_.Text(row, kFormatColumn), note));
    Slot& slot = IdleSlot();
    slot.job->ItemIndex = row;
    // Tags and a cover, from the probe's answer and the file name, go into the pass that writes.
    const std::optional<media::ProbeAnswer> probed = probes_.Probed(id);
    const media::SourceTags tags =
        OutputTags(settings, probed ? std::optional(probed->tags) : std::nullopt, source);
    const CoverSource cover = probed ? CoverSource{!probed->videoCodec.empty(), probed->duration, probed->tags.picture}
                                     : CoverSource{};
    const std::string tagOptions = TagOptions(settings, tags, plan.extension, plan.route == AudioRoute::Copy);
    slot.writing = [settings, audio, partial, source, cover, tagOptions, extension = plan.extension](
                       const std::string& filter) {
        return WithOptionsBeforeTarget(
            WithCover(settings, cover, extension, source, RowArguments(settings, audio, partial, filter)), partial,
            tagOptions);
    };
    // Loudness applies to what is re-encoded: its first pass measures the source.
    const bool twoPass = plan.route == AudioRoute::Encode && LoudnessTarget(settings).has_value();
    slot.job->Convert(source, encoderPath_, twoPass ? LoudnessMeasureArguments(settings, audio ? audio->track : 0) : slot.writing(""));
    slot.pass = twoPass ? 1 : 0;
    slot.settings = settings;
    slot.audio = audio;
    slot.row = id;
    slot.source = source;
    slot.target = target;
    slot.partial = partial;
    // The finished file replaces the target only where overwriting it was chosen (asked, or not
    // to be asked); a file that appears there meanwhile is not written over.
    slot.replace = win::FileExists(target);
    slot.note = note;
    slot.details = JoinedDetails({details, note, plan.route == AudioRoute::Encode ? Mp3RateNote(settings) : ""});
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

bool BatchController::WrittenByBatch(const std::string& target) const {
    return written_.count(LowerFullPath(target)) != 0 || BeingWritten(target);
}

std::string BatchController::FreeName(const std::string& target) const {
    for (int n = 2;; ++n) {
        const std::string name = NumberedName(target, n);
        if (!win::FileExists(name) && !WrittenByBatch(name)) return name;
    }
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
    position = std::clamp(position, 0, 100);  // a time beyond the duration shows as full
    // A loudness row's two passes share one bar.
    if (slot.pass == 1) position = position * kMeasureShare / 100;
    if (slot.pass == 2) position = kMeasureShare + position * (100 - kMeasureShare) / 100;
    slot.position = position;
    rows_.SetProgress(slot.row, slot.position);
    ShowProgress();
}

void BatchController::DoOnConvertFinished(Slot& slot) {
    // Stopped only when the encoder was really cut off; a stop that came after it had finished
    // leaves a complete file.
    const bool stopped = slot.job->LastJobStopped();
    if (slot.pass == 1 && !stopped) {
        StartLoudnessPass(slot);
        return;
    }
    if (stopped) {
        DeleteFileA(slot.partial.c_str());  // the file is incomplete; the target was never touched
    } else {
        // The finished file takes the target's name, on disk before the row says "Done!". A file
        // that cannot take it (a target that appeared meanwhile, a folder gone) fails the row.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (slot.replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExA(slot.partial.c_str(), slot.target.c_str(), flags)) {
            const DWORD error = GetLastError();
            DoOnConvertError(slot, error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                                       ? "a file of that name appeared meanwhile; it was kept"
                                       : "could not be saved as " + slot.target + ": " + win::SystemMessage(error));
            return;
        }
        finishedFolder_ = FolderPart(slot.target);
        written_.insert(LowerFullPath(slot.target));
    }
    const int row = rows_.Find(slot.row);
    if (row >= 0) {
        EndRow(row, stopped ? "Stopped" : "Done!", slot.source, slot.target,
               stopped ? "stopped before the end; the unfinished file was removed" : slot.details);
        ++(stopped ? counts_.stopped : counts_.converted);
    }
    rows_.SetProgress(slot.row, -1);
    slot.row = 0;
    ++finished_;
    StartRows();
}

void BatchController::StartLoudnessPass(Slot& slot) {
    const std::string& output = slot.job->LastOutput();
    const auto measure = ParseLoudnessMeasure(output);
    std::string filter;
    if (measure) {
        filter = LoudnessOptions(slot.settings, *measure, InputSampleRate(output));
    } else if (MeasuredSilence(output)) {
        // No gain brings silence to a level.
        slot.details = JoinedDetails({slot.details, "silent: loudness left as it is"});
    } else {
        DoOnConvertError(slot, "the loudness could not be measured");
        return;
    }
    slot.pass = 2;
    slot.position = kMeasureShare;
    try {
        slot.job->Convert(slot.source, encoderPath_, slot.writing(filter));
    } catch (const std::exception&) {
        DoOnConvertError(slot);
        return;
    }
    rows_.SetProgress(slot.row, slot.position);
    ShowProgress();
}

void BatchController::DoOnConvertError(Slot& slot, const std::string& reason) {
    const std::string why = reason.empty() ? FailureDetails(slot) : reason;  // while its output still fills the disk
    DeleteFileA(slot.partial.c_str());  // whatever the encoder wrote is incomplete
    const uint32_t id = slot.row;
    const int row = rows_.Find(id);
    if (row >= 0) EndRow(row, "Failed", slot.source, "", why);
    rows_.SetProgress(id, -1);
    slot.row = 0;
    ++finished_;
    RowFailed(id);
    StartRows();
}

void BatchController::EndRow(int row, const char* status, const std::string& source, const std::string& target,
                             const std::string& details) {
    rows_.SetText(row, kStatusColumn, status);
    rows_.SetDetails(row, details);
    if (report_) report_(RowReportLine(status, source, target, details));
}

// Why the encoder of this slot failed: what it said, seen from the source where that tells more
// (an empty file, a file another program holds).
std::string BatchController::FailureDetails(const Slot& slot) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(slot.source.c_str(), GetFileExInfoStandard, &data) && !data.nFileSizeHigh &&
        !data.nFileSizeLow)
        return "the file is empty";
    const std::string said = slot.job->LastFailure();
    // The encoder does not always name a full disk (some systems report a failed close instead):
    // a failure to write the output with next to no room left on its disk is one.
    ULARGE_INTEGER room{};
    if ((said.find(FileNamePart(slot.partial)) != std::string::npos || said == "the disk is full") &&
        GetDiskFreeSpaceExA(FolderPart(win::FullPath(slot.partial)).c_str(), &room, nullptr, nullptr) &&
        room.QuadPart < kNearlyFullDisk)
        return "the disk is full";
    if (said == "access denied") {
        win::UniqueHandle file(CreateFileA(slot.source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file && GetLastError() == ERROR_SHARING_VIOLATION) return "the file is in use by another program";
    }
    return said.empty() ? "the encoder failed" : said;
}

void BatchController::EndBatch() {
    converting_ = false;
    // A batch that halted (a failed row, or Stop) says so on each row it did not take up.
    if (batchstop || halted_)
        for (int i = 0; i < rows_.Count(); ++i)
            if (!taken_.count(rows_.Id(i))) rows_.SetDetails(i, "not started");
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

#pragma once
// ListRows: the rows of the conversion list, a report-style list view the window owns. The list
// is virtual (LVS_OWNERDATA): the rows' texts live here and the list asks for the ones it shows
// (LVN_GETDISPINFO), so tens of thousands of rows cost the list nothing but their number. Each
// row has five texts (File, Format, Path, Duration, Status) and an id of its own that stays with
// it when rows move, so the batch and the probes can follow a row through any edit of the list.
// The rows' paths are the intake's duplicate set. A row being converted shows its progress as a
// bar drawn in its Status cell behind the text.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvella::window {

// Colours of the progress drawn in a Status cell, on a plain and on a selected row.
inline constexpr COLORREF kBarColor = RGB(176, 226, 176);
inline constexpr COLORREF kBarSelectedColor = RGB(40, 140, 70);

// The list's columns, in order.
enum Column { kFileColumn = 0, kFormatColumn, kPathColumn, kDurationColumn, kStatusColumn, kColumnCount };

using RowTexts = std::array<std::string, kColumnCount>;

class ListRows {
public:
    explicit ListRows(HWND list) : list_(list) {}
    ListRows(const ListRows&) = delete;
    ListRows& operator=(const ListRows&) = delete;

    HWND Handle() const { return list_; }
    int Count() const { return static_cast<int>(ids_.size()); }
    // A cell's text at any length.
    std::string Text(int row, int column) const;
    void SetText(int row, int column, const std::string& text);
    // The row's id, and the row that has an id now (-1 when it left the list).
    uint32_t Id(int row) const { return ids_.at(static_cast<size_t>(row)); }
    int Find(uint32_t id) const;
    bool Has(uint32_t id) const { return texts_.count(id) != 0; }
    // A cell of the row with this id, wherever it is now; the list repaints what it shows.
    void SetTextOf(uint32_t id, int column, const std::string& text);
    int Selected() const;
    // Why the row ended as it did ("the file is already MP3"); empty when there is nothing to say.
    void SetDetails(int row, std::string text) { details_[Id(row)] = std::move(text); }
    std::string Details(int row) const {
        const auto found = details_.find(Id(row));
        return found == details_.end() ? std::string() : found->second;
    }

    // Whether a row with this path is listed already.
    bool Contains(const std::string& path) const { return paths_.count(path) != 0; }
    // Appends rows at the end, in order, and returns their ids; the list learns its new length
    // once for all of them.
    std::vector<uint32_t> Add(std::vector<RowTexts> rows);
    void Remove(int row);
    void Clear();
    // Moves row `source` onto row `target`: below it when moving down, above it when moving up.
    void Move(int source, int target);

    // The progress (0 to 100) drawn in the Status cell of the row with this id; -1 draws none.
    void SetProgress(uint32_t id, int percent);
    int Progress(int row) const;
    // The list's NM_CUSTOMDRAW notification: draws the progress bars; returns the CDRF_ answer.
    LRESULT CustomDraw(const NMLVCUSTOMDRAW& draw) const;

    // The list's LVN_GETDISPINFO notifications (either character set): the texts it shows.
    void GetDispInfo(NMLVDISPINFOA& info) const;
    void GetDispInfo(NMLVDISPINFOW& info) const;

private:
    const std::string& Cell(int row, int column) const;
    uint32_t DrawnId(const NMLVCUSTOMDRAW& draw) const;
    // Repaints the row if the list shows it.
    void Redraw(int row) const;

    HWND list_;
    std::vector<uint32_t> ids_;  // the rows' ids in list order
    // Each id's place in ids_; rebuilt when rows have been removed or moved (then empty).
    mutable std::unordered_map<uint32_t, int> places_;
    std::unordered_map<uint32_t, RowTexts> texts_;
    std::unordered_set<std::string> paths_;
    std::unordered_map<uint32_t, int> progress_;  // rows that show a bar, by id
    std::unordered_map<uint32_t, std::string> details_;
    uint32_t nextId_ = 1;
};

}  // namespace korvella::window

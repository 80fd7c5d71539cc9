#pragma once
// ListRows: the rows of the conversion list (a report-style list view the window owns). Each row
// has five texts (File, Format, Path, Duration, Status) and an id of its own that stays with it
// when rows move, so the batch can follow a row through any edit of the list. The rows' paths are
// the intake's duplicate set. A row being converted shows its progress as a bar drawn in its
// Status cell behind the text.
#include <windows.h>
#include <commctrl.h>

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
    int Selected() const;

    // Whether a row with this path is listed already.
    bool Contains(const std::string& path) const { return paths_.count(path) != 0; }
    // Appends a row with its five texts; returns its index.
    int Add(const std::string (&texts)[kColumnCount]);
    void Remove(int row);
    void Clear();
    // Moves row `source` onto row `target`: below it when moving down, above it when moving up.
    void Move(int source, int target);

    // The progress (0 to 100) drawn in the Status cell of the row with this id; -1 draws none.
    void SetProgress(uint32_t id, int percent);
    int Progress(int row) const;
    // The list's NM_CUSTOMDRAW notification: draws the progress bars; returns the CDRF_ answer.
    LRESULT CustomDraw(const NMLVCUSTOMDRAW& draw) const;

private:
    HWND list_;
    std::vector<uint32_t> ids_;  // the rows' ids in list order
    std::unordered_set<std::string> paths_;
    std::unordered_map<uint32_t, int> progress_;  // rows that show a bar, by id
    uint32_t nextId_ = 1;
};

}  // namespace korvella::window

/*
 * Keeps each row's texts, path, progress and details in containers keyed by the row's id, while
 * ids_ holds the ids in list order; a row number is only a place in ids_. Each change updates
 * these containers and then tells the list view what to repaint or how many rows it has. The view
 * reads back through GetDispInfo and CustomDraw.
 */
#include "window/list_rows.h"

#include <algorithm>
#include <stdexcept>

#include "win/text.h"

namespace korvella::window {

const std::string& ListRows::Cell(int row, int column) const {
    // Both at() calls throw std::out_of_range for a row or column outside the list.
    return texts_.at(Id(row)).at(static_cast<size_t>(column));
}

std::string ListRows::Text(int row, int column) const { return Cell(row, column); }

void ListRows::SetText(int row, int column, const std::string& text) {
    texts_.at(Id(row)).at(static_cast<size_t>(column)) = text;
    Redraw(row);
}

void ListRows::SetTextOf(uint32_t id, int column, const std::string& text) {
    const auto row = texts_.find(id);
    if (row == texts_.end()) return;
    row->second.at(static_cast<size_t>(column)) = text;
    Redraw(Find(id));
}

void ListRows::Redraw(int row) const {
    // Thousands of rows may change while a few dozen are shown: only those are painted again.
    const int top = ListView_GetTopIndex(list_);
    // The bound is inclusive because the count per page counts whole rows only, so the next row
    // may be partly shown at the bottom.
    if (row >= top && row <= top + ListView_GetCountPerPage(list_)) ListView_RedrawItems(list_, row, row);
}

int ListRows::Find(uint32_t id) const {
    if (!Has(id)) return -1;
    // Rebuilt in one pass after a removal or move emptied it; Add keeps it current while it is
    // filled.
    if (places_.empty())
        for (size_t i = 0; i < ids_.size(); ++i) places_.emplace(ids_[i], static_cast<int>(i));
    return places_.at(id);
}

int ListRows::Selected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

std::vector<uint32_t> ListRows::Add(std::vector<RowTexts> rows) {
    std::vector<uint32_t> added;
    added.reserve(rows.size());
    for (RowTexts& texts : rows) {
        const uint32_t id = nextId_++;
        paths_.insert(texts[kPathColumn]);
        texts_.emplace(id, std::move(texts));
        // Count() is read before the push_back below, so it is the new row's index: with 3 rows,
        // the new id gets place 3.
        if (!places_.empty()) places_.emplace(id, Count());
        ids_.push_back(id);
        added.push_back(id);
    }
    // The list learns its length once for the whole batch, without scrolling or repainting every
    // row.
    if (!added.empty() && !ListView_SetItemCountEx(list_, Count(), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL))
        throw std::runtime_error("Cannot add a row to the list");
    return added;
}

void ListRows::Remove(int row) {
    const uint32_t id = Id(row);
    // The path is read through Cell before texts_ drops the row, so this erase must come first.
    paths_.erase(Cell(row, kPathColumn));
    texts_.erase(id);
    progress_.erase(id);
    details_.erase(id);
    ids_.erase(ids_.begin() + row);
    places_.clear();
    // The list moves the selection of the rows below up by one and repaints.
    ListView_DeleteItem(list_, row);
}

void ListRows::Clear() {
    paths_.clear();
    texts_.clear();
    ids_.clear();
    places_.clear();
    progress_.clear();
    details_.clear();
    ListView_DeleteAllItems(list_);
}

void ListRows::Move(int source, int target) {
    const uint32_t id = Id(source);
    // With rows a b c d e, Move(1, 3) inserts b at 4 and erases the old b at 1, giving a c d b e.
    // Move(3, 1) inserts d at 1 and erases the old d, now at 4, giving a d b c e.
    const int place = source < target ? target + 1 : target;
    ids_.insert(ids_.begin() + place, id);
    ids_.erase(ids_.begin() + (place <= source ? source + 1 : source));
    places_.clear();
    InvalidateRect(list_, nullptr, FALSE);
}

void ListRows::SetProgress(uint32_t id, int percent) {
    const auto shown = progress_.find(id);
    // Returns early when removing a bar that is not there, or when setting the percent already
    // stored; otherwise only the Status cell is repainted.
    if (percent < 0 ? shown == progress_.end() : shown != progress_.end() && shown->second == percent) return;
    if (percent < 0)
        progress_.erase(shown);
    else
        progress_[id] = std::min(percent, 100);
    const int row = Find(id);
    RECT cell;
    if (row >= 0 && ListView_GetSubItemRect(list_, row, kStatusColumn, LVIR_BOUNDS, &cell))
        InvalidateRect(list_, &cell, FALSE);
}

int ListRows::Progress(int row) const {
    const auto shown = progress_.find(Id(row));
    return shown == progress_.end() ? -1 : shown->second;
}

// The id of the row being drawn; 0 (no row's) when the list draws a row it no longer has.
uint32_t ListRows::DrawnId(const NMLVCUSTOMDRAW& draw) const {
    const auto row = static_cast<size_t>(draw.nmcd.dwItemSpec);
    return row < ids_.size() ? ids_[row] : 0;
}

LRESULT ListRows::CustomDraw(const NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Item and sub-item notifications are asked for only while some row has a bar, and then
        // only for the rows that have one.
        return progress_.empty() ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return progress_.count(DrawnId(draw)) ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        break;
    default:
        return CDRF_DODEFAULT;
    }
    const auto shown = progress_.find(DrawnId(draw));
    if (draw.iSubItem != kStatusColumn || shown == progress_.end()) return CDRF_DODEFAULT;

    // The cell: its background, the bar over the done part, the status text on top.
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    RECT cell;
    if (!ListView_GetSubItemRect(list_, row, kStatusColumn, LVIR_BOUNDS, &cell)) return CDRF_DODEFAULT;
    const HDC dc = draw.nmcd.hdc;
    const bool selected = ListView_GetItemState(list_, row, LVIS_SELECTED) & LVIS_SELECTED;
    FillRect(dc, &cell, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    RECT bar = cell;
    InflateRect(&bar, -1, -1);
    // The bar is the cell less a one-pixel border, scaled by the percent. For example, a cell 102
    // pixels wide at 37 percent gives a bar 37 pixels wide.
    bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * int64_t{shown->second} / 100);
    if (bar.right > bar.left) {
        const HBRUSH brush = CreateSolidBrush(selected ? kBarSelectedColor : kBarColor);
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
    }
    const std::string text = Text(row, kStatusColumn);
    RECT room = cell;
    room.left += 6;  // where the list puts a cell's text
    room.right -= 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &room,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The cell has been drawn in full here, so the list must not draw its own text over it.
    return CDRF_SKIPDEFAULT;
}

void ListRows::GetDispInfo(NMLVDISPINFOA& info) const {
    LVITEMA& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    // A row or column outside those held gets an empty text rather than an exception from Cell.
    if (item.iItem < 0 || item.iItem >= Count() || item.iSubItem < 0 || item.iSubItem >= kColumnCount) {
        item.pszText[0] = '\0';
        return;
    }
    lstrcpynA(item.pszText, Cell(item.iItem, item.iSubItem).c_str(), item.cchTextMax);
}

void ListRows::GetDispInfo(NMLVDISPINFOW& info) const {
    LVITEMW& item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
    if (item.iItem < 0 || item.iItem >= Count() || item.iSubItem < 0 || item.iSubItem >= kColumnCount) {
        item.pszText[0] = L'\0';
        return;
    }
    // The stored ANSI text is converted to UTF-16 for the wide notification and cut to the
    // buffer's size, terminator included.
    lstrcpynW(item.pszText, win::AnsiToWide(Cell(item.iItem, item.iSubItem)).c_str(), item.cchTextMax);
}

}  // namespace korvella::window

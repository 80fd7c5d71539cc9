#include "window/list_rows.h"

#include <algorithm>
#include <stdexcept>

namespace korvella::window {

std::string ListRows::Text(int row, int column) const {
    // A path may be longer than any fixed buffer: read again with more room until it fits.
    for (size_t room = 1024;; room *= 2) {
        std::string text(room, '\0');
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        const auto length = SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        if (static_cast<size_t>(length) + 1 < room || room >= (1u << 20)) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
    }
}

void ListRows::SetText(int row, int column, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

int ListRows::Find(uint32_t id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    return found == ids_.end() ? -1 : static_cast<int>(found - ids_.begin());
}

int ListRows::Selected() const { return ListView_GetNextItem(list_, -1, LVNI_SELECTED); }

int ListRows::Add(const std::string (&texts)[kColumnCount]) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = Count();
    item.pszText = const_cast<char*>(texts[kFileColumn].c_str());
    item.lParam = static_cast<LPARAM>(nextId_);
    const int row = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) throw std::runtime_error("Cannot add a row to the list");
    ids_.insert(ids_.begin() + row, nextId_++);
    paths_.insert(texts[kPathColumn]);
    for (int c = 1; c < kColumnCount; ++c) SetText(row, c, texts[c]);
    return row;
}

void ListRows::Remove(int row) {
    paths_.erase(Text(row, kPathColumn));
    progress_.erase(Id(row));
    ListView_DeleteItem(list_, row);
    ids_.erase(ids_.begin() + row);
}

void ListRows::Clear() {
    paths_.clear();
    ids_.clear();
    progress_.clear();
    ListView_DeleteAllItems(list_);
}

void ListRows::Move(int source, int target) {
    std::string texts[kColumnCount];
    for (int c = 0; c < kColumnCount; ++c) texts[c] = Text(source, c);
    const uint32_t id = Id(source);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = source < target ? target + 1 : target;
    item.pszText = texts[kFileColumn].data();
    item.lParam = static_cast<LPARAM>(id);
    const int inserted = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (inserted < 0) throw std::runtime_error("Cannot move a row of the list");
    ids_.insert(ids_.begin() + inserted, id);
    for (int c = 1; c < kColumnCount; ++c) SetText(inserted, c, texts[c]);
    const int old = inserted <= source ? source + 1 : source;
    ListView_DeleteItem(list_, old);
    ids_.erase(ids_.begin() + old);
}

void ListRows::SetProgress(uint32_t id, int percent) {
    const auto shown = progress_.find(id);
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

LRESULT ListRows::CustomDraw(const NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return progress_.empty() ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return progress_.count(static_cast<uint32_t>(draw.nmcd.lItemlParam)) ? CDRF_NOTIFYSUBITEMDRAW
                                                                              : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        break;
    default:
        return CDRF_DODEFAULT;
    }
    const auto shown = progress_.find(static_cast<uint32_t>(draw.nmcd.lItemlParam));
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
    return CDRF_SKIPDEFAULT;
}

}  // namespace korvella::window

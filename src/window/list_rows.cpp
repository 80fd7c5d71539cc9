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
    ListView_DeleteItem(list_, row);
    ids_.erase(ids_.begin() + row);
}

void ListRows::Clear() {
    paths_.clear();
    ids_.clear();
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

}  // namespace korvella::window

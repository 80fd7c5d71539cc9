#pragma once
// The paths of a drop from the file manager (WM_DROPFILES), 8-bit in the process's code page.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace korvella::win {

// Every dropped path, in order, at its full length. The drop's list is read once: asking the
// system for each name by its number walks the list from its start every time, which for tens of
// thousands of names costs more than everything else an intake does.
std::vector<std::string> DroppedPaths(HDROP drop);

}  // namespace korvella::win

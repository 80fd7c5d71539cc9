#pragma once
// The mark by which the installer and the uninstaller see that korvella.exe runs: a named mutex
// the program holds for its lifetime. A window class name would also match unrelated programs.
#include <windows.h>

#include "win/handle.h"

namespace korvella::win {

// Global\: the installer replaces the files of one folder that every user's session runs from,
// and it may run in another session than the program (an administrator's or a deployment tool's
// session 0). Local\ would hide those programs from it; an elevated installer in the user's own
// session sees Global\ names as well. installer/korvella.nsi checks this name.
inline constexpr char kRunningMutexName[] = "Global\\Quorvane.Korvella.Running";

// Held until the returned owner goes away. When another user's program made the mutex first,
// this one is refused access and holds nothing, which is fine: the mark exists while either runs.
inline UniqueHandle HoldRunningMark() { return UniqueHandle(CreateMutexA(nullptr, FALSE, kRunningMutexName)); }

}  // namespace korvella::win

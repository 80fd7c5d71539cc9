#pragma once
// The context menu for the current user only: the extension's class and handler keys under
// HKEY_CURRENT_USER\Software\Classes, written by korvella.exe. No administrator is needed, and
// elevated programs, which ignore those keys, never load a DLL from a folder the user can write.
// Machine-wide registration stays the DLL's own (regsvr32).
#include <string>

namespace korvella::shellext {

// Registers the korvella.dll builds in the program's folder (with its trailing separator) for
// the current user: korvella.dll in the 32-bit registry view and, on 64-bit Windows, whose file
// manager is 64-bit, x64\korvella.dll in the 64-bit view. Throws std::runtime_error naming what
// failed (a build that is missing, a key that cannot be written).
void RegisterForUser(const std::string& programFolder);
// Deletes every key RegisterForUser writes, in both views, and the keys above them that are
// left empty. Keys already gone are fine.
void UnregisterForUser();
// Whether the current user's menu entry is there.
bool RegisteredForUser();

// Whether the machine-wide menu entry (regsvr32's) is there, and whether this user may change it.
bool RegisteredForMachine();
bool CanChangeMachineRegistration();
// Registers or unregisters the machine-wide builds in the program's folder through their own
// regsvr32 (the 64-bit one for x64\korvella.dll on 64-bit Windows), waiting for each. Throws
// std::runtime_error when one fails.
void ApplyMachineRegistration(const std::string& programFolder, bool doRegister);

}  // namespace korvella::shellext

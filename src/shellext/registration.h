#pragma once
// Writes or removes the registry entries by which the shell finds the handler.

namespace korvella::shellext {

// Register: writes every entry, in order; a failing step throws std::runtime_error and the
// entries written before it stay. Unregister: deletes the class keys, and the handler keys
// under "*" and "folder" unless the other build (32- or 64-bit) is still registered and needs
// them; keys already gone are ignored; the approval value stays.
void ApplyRegistration(bool doRegister);

}  // namespace korvella::shellext

#pragma once
// Writes or removes the registry entries by which the shell finds the handler.

namespace korvella::shellext {

// Register: writes every entry, in order; a failing step throws std::runtime_error and the
// entries written before it stay. Unregister: deletes the handler and class keys, ignoring
// keys that are already gone; the approval value stays.
void ApplyRegistration(bool doRegister);

}  // namespace korvella::shellext

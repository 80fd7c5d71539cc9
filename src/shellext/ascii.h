#pragma once
// ASCII-only case folding: file extensions and folder names compared the same way on every
// code page.

namespace korvella::shellext {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace korvella::shellext

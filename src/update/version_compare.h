#pragma once
// The update check's decisions, in portable code: whether a published version is newer than
// the running one, and whether a download address may be handed to the shell.
#include <stdexcept>
#include <string_view>

namespace korvella::update {

// A version text that cannot be compared (fewer than four fields, a field that is not a
// decimal integer). The check that meets one ends without a message.
class EVersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when remote is newer than current. A version is four decimal integers separated by full
// stops, weighed as a*1000000 + b*10000 + c*100 + d (so a field of 100 or more carries into the
// one before it). A text without a full stop is never newer; fields after the fourth are not
// weighed. Throws EVersionError for a text with full stops that is not such a version.
bool IsNewerVersion(std::string_view remote, std::string_view current);

// True for an http: or https: address (scheme case-insensitive, followed by "//" and a host).
// Only these are opened: a version file must never make the program run a local file.
bool IsWebAddress(std::string_view address);

}  // namespace korvella::update

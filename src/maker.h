#pragma once
// The maker's web site and support mailbox, as the program shows and opens them.

namespace korvella {

inline constexpr char kMakerHost[] = "www.quorvane.com";
inline constexpr char kMakerSite[] = "https://www.quorvane.com";
inline constexpr char kSupportMail[] = "support@quorvane.com";

}  // namespace korvella

// The class identifier as the registry holds it. The entries themselves are checked in the
// real registry after regsvr32 (registration_test.cpp).
#include "shellext/registration_entries.h"

#include <gtest/gtest.h>

namespace korvella::shellext {
namespace {

constexpr char kClsid[] = "{9851930A-411E-4D40-94DD-23FA3A84E57D}";

TEST(RegistrationEntries, ClassIdentifierText) {
    EXPECT_EQ(GuidText(kHandlerClsid), kClsid);
    // Leading zeros kept, letters upper case.
    EXPECT_EQ(GuidText({0x0000000A, 0x00B, 0xC, {0, 1, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF}}),
              "{0000000A-000B-000C-0001-0A0B0C0D0E0F}");
}

}  // namespace
}  // namespace korvella::shellext

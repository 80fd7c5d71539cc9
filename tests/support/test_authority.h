#pragma once
// Makes this Wine prefix trust the certificate authority of the local version server
// (tests/update/version_server.py writes its certificate beside its state file), so that its
// https ports verify like any web site. Added to the machine's root store, which takes it
// without the prompt the user's store would show. Link crypt32.
#include <windows.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace korvella::test {

inline bool TrustVersionServerAuthority() {
    std::ifstream in(TestData("update_server.state.ca.der"), std::ios::binary);
    const std::vector<unsigned char> der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (der.empty()) return false;
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
    if (!root) return false;
    const bool added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(root, 0);
    return added;
}

}  // namespace korvella::test

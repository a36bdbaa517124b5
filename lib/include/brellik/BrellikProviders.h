// Which cipher and digest cores the library chose for this processor, so that --version and a
// bug report name the code that actually runs.
#pragma once

#include "brellik/Export.h"

struct CBrellikProviders {
    const char* cipher;  // e.g. "aes-ni" or "portable"
    const char* sha1;
    const char* sha512;
};

BRELLIKLIB_API CBrellikProviders BrellikCryptoProviders();

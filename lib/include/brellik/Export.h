// Visibility of the classes the crypto library exports; everything else stays hidden.
#pragma once

#define BRELLIKLIB_API __attribute__((visibility("default")))

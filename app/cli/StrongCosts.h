// The password hash costs of the strong vaults and new passwords this program makes.
#pragma once

#include <strong/StrongFormat.h>

// The format's defaults in the installed program. A test build of the program links a cheaper
// definition instead; every vault's header records its costs, so a vault opens whatever made it.
CStrongKdfParams NewVaultStrongKdf();

// The costs of the installed program: the format's defaults, and nothing can lower them.
#include "StrongCosts.h"

CStrongKdfParams NewVaultStrongKdf() { return kStrongDefaultKdf; }

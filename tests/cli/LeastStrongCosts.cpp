// The costs of the test build of brellik-cli: the least a reader accepts, so each strong command
// of a test derives its key in milliseconds.
#include <StrongCosts.h>

CStrongKdfParams NewVaultStrongKdf() { return {kStrongMinOpsLimit, kStrongMinMemKiB}; }

// The names of the cores in use, read from the library's own choice.
#include "brellik/BrellikProviders.h"

#include "cipher/Rijndael.h"
#include "hash/Sha1.h"
#include "hash/Sha512.h"

CBrellikProviders BrellikCryptoProviders()
{
    return CBrellikProviders{brellik::cipher::Provider(), brellik::hash::Sha1Provider(),
                             brellik::hash::Sha512Provider()};
}

// Registers the compiled resource file with Qt's resource system.
#include "Resources.h"

#include <QtGlobal>

static void InitOnce() { Q_INIT_RESOURCE(Brellik); }

void InitBrellikResources()
{
    static const bool done = (InitOnce(), true);
    (void)done;
}

// The one way the window writes an amount of bytes: IEC units (KiB, MiB, GiB), digits and
// decimal sign by the locale.
#pragma once

#include <QString>

QString SizeText(unsigned long long bytes);

#include "SizeText.h"

#include <QLocale>

#include <limits>

QString SizeText(unsigned long long bytes)
{
    constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    return QLocale().formattedDataSize(static_cast<qint64>(bytes < most ? bytes : most), 1, QLocale::DataSizeIecFormat);
}

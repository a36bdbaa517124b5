// The document's formatted messages in the person's language.
#include "UiText.h"

#include <cstring>

namespace {
// The length of the printf conversion at text[i] ("%-8llu"), or 0 when none begins there.
qsizetype ConversionAt(const QString& text, qsizetype i)
{
    qsizetype n = i + 1;
    while (n < text.size() && QByteArrayView("-+ #0123456789.hljztL").contains(text[n].toLatin1()) &&
           text[n].unicode() < 0x80)
        ++n;
    if (n < text.size() && text[n].unicode() < 0x80 && std::strchr("diouxXeEfFgGaAcsp", text[n].toLatin1()))
        return n + 1 - i;
    return 0;
}

// The pattern translated, each conversion filled in turn with its argument: a formatted one
// (a reason inside the message) or marked one shown from its own pattern, any other (a name, a
// path) as it is.
QString Shown(const CTextSource& source)
{
    const CTextSource* from = &source;
    // The translation keeps the pattern's conversions; each takes its argument in turn.
    const QString pattern = Brellik::tr(from->pattern.c_str());
    QString shown;
    std::size_t next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%')) {
            shown += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('%')) {
            shown += QLatin1Char('%');
            ++i;
            continue;
        }
        const qsizetype length = ConversionAt(pattern, i);
        if (length == 0 || next >= from->args.size()) {
            shown += pattern[i];
            continue;
        }
        const std::size_t arg = next++;
        const CTextSource* nested = arg < from->nested.size() ? from->nested[arg].get() : nullptr;
        shown += nested != nullptr ? Shown(*nested) : QString::fromStdString(from->args[arg]);
        i += length - 1;
    }
    return shown;
}
}  // namespace

QString UiText(const CString& source)
{
    const CTextSource* from = source.Source();
    return from == nullptr ? UiText(source.GetString()) : Shown(*from);
}

QString UiShown(const CString& text)
{
    const CTextSource* from = text.Source();
    return from == nullptr ? QString::fromStdString(text.str()) : Shown(*from);
}

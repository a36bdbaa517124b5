// Escaping of control characters in shown names.
#include "PrintableName.h"

#include <cstdio>

namespace {
void AppendEscape(std::string& out, unsigned char c)
{
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\x%02X", c);
    out += esc;
}
}  // namespace

std::string PrintableText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, c);
        } else if (c == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
            // U+0080 to U+009F in UTF-8: C1 controls, CSI among them (names from Windows-1252's
            // unassigned bytes decode to them).
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned char>(bytes[++i]));
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

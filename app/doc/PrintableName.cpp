// Escaping of control characters in shown names.
#include "PrintableName.h"

#include <framework/CodePage.h>

#include <nlohmann/json.hpp>

namespace {

// What starts at s[i]: a character shown as it is, a control to escape, or a byte that begins
// no valid UTF-8 sequence.
struct Piece {
    enum Kind { plain, control, stray } kind;
    std::size_t length;
    unsigned value;  // the control's code point, or the stray byte
};

bool IsControl(unsigned cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

Piece PieceAt(const std::string& s, std::size_t i)
{
    char32_t cp = 0;
    const std::size_t n = AfxDecodeUtf8At(s, i, cp);
    if (n == 0)
        return {Piece::stray, 1, static_cast<unsigned char>(s[i])};
    return {IsControl(cp) ? Piece::control : Piece::plain, n, static_cast<unsigned>(cp)};
}

bool IsPlainAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// \xNN for a byte, \uNNNN for a code point; JSON's own form is lower-case.
void AppendEscape(std::string& out, char kind, unsigned value, bool lower = false)
{
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    const int width = kind == 'x' ? 2 : 4;
    out += '\\';
    out += kind;
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

}  // namespace

std::string PrintableText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of printable ASCII, the usual case, go over as they are.
        std::size_t run = i;
        while (run < bytes.size() && IsPlainAscii(static_cast<unsigned char>(bytes[run])))
            ++run;
        out.append(bytes, i, run - i);
        if ((i = run) == bytes.size())
            break;
        const Piece p = PieceAt(bytes, i);
        if (p.kind == Piece::plain)
            out.append(bytes, i, p.length);
        else if (p.kind == Piece::stray || p.value < 0x80)
            AppendEscape(out, 'x', p.value);
        else
            AppendEscape(out, 'u', p.value);
        i += p.length;
    }
    return out;
}

namespace {
// A formatted text's source with each argument escaped as the text was, so the window still
// shows it from its pattern.
std::shared_ptr<const CTextSource> PrintableSource(const CTextSource& from)
{
    auto source = std::make_shared<CTextSource>();
    source->pattern = from.pattern;
    for (const std::string& arg : from.args)
        source->args.push_back(PrintableText(arg));
    for (const auto& nested : from.nested)
        source->nested.push_back(nested ? PrintableSource(*nested) : nullptr);
    source->text = PrintableText(from.text);
    return source;
}
}  // namespace

CString PrintableName(const CString& name)
{
    if (name.IsEmpty())
        return CString("\\0");
    std::string shown = PrintableText(name.str());
    if (shown == name.str())
        return name;  // with the pattern it was formatted from, if any
    CString printable(std::move(shown));
    if (const CTextSource* from = name.Source())
        printable.SetSource(PrintableSource(*from));
    return printable;
}

std::string JsonString(const std::string& bytes)
{
    // The library writes quotes, backslashes and the C0 controls; with stray bytes made U+FFFD
    // first it never meets invalid UTF-8. What it leaves as it is and a person must not see
    // raw (DEL, the other controls) is escaped here, and so is U+FFFD, so that a replaced byte
    // shows in the bytes as well.
    std::string valid;
    valid.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Piece p = PieceAt(bytes, i);
        if (p.kind == Piece::stray)
            valid += "\xEF\xBF\xBD";
        else
            valid.append(bytes, i, p.length);
        i += p.length;
    }
    const std::string dumped = nlohmann::json(valid).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size();) {
        const Piece p = PieceAt(dumped, i);
        if (p.kind == Piece::control || (p.kind == Piece::plain && p.value == 0xFFFD))
            AppendEscape(out, 'u', p.value, true);
        else
            out.append(dumped, i, p.length);
        i += p.length;
    }
    return out;
}

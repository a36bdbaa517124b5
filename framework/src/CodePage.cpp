// Code page and UTF-16 conversions. iconv handles are kept per thread: a handle carries
// conversion state and must not be shared, and opening one for every name would be slow.
#include "framework/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv_open()'s failure

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::size_t AfxDecodeUtf8At(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        lo = c == 0xE0 ? 0xA0 : lo;
        hi = c == 0xED ? 0x9F : hi;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        lo = c == 0xF0 ? 0x90 : lo;
        hi = c == 0xF4 ? 0x8F : hi;
    } else {
        return 0;
    }
    if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    return n;
}

namespace {

class CConverter {
public:
    CConverter(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~CConverter()
    {
        if (m_cd != kNoHandle)
            iconv_close(m_cd);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool IsOpen() const { return m_cd != kNoHandle; }
    void Reset() { (void)iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts from bytes[pos] on, appending to out, until the input ends (true) or a sequence
    // cannot be converted (false, pos at it, errno telling why).
    bool Run(std::string_view bytes, std::size_t& pos, std::string& out)
    {
        char buffer[1024];
        for (;;) {
            char* in = const_cast<char*>(bytes.data() + pos);
            std::size_t inLeft = bytes.size() - pos;
            char* o = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result =
                inLeft == 0 ? iconv(m_cd, nullptr, nullptr, &o, &outLeft) : iconv(m_cd, &in, &inLeft, &o, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            pos = bytes.size() - inLeft;
            if (result != static_cast<std::size_t>(-1)) {
                if (inLeft == 0 && result == 0 && o == buffer)
                    return true;
                continue;  // the input is used up: one more call writes out any final shift state
            }
            if (error == E2BIG)
                continue;
            errno = error;
            return false;
        }
    }

private:
    iconv_t m_cd;
};

CConverter& Converter(const std::string& to, const std::string& from)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<CConverter>> converters;
    auto& slot = converters[{to, from}];
    if (!slot)
        slot = std::make_unique<CConverter>(to, from);
    slot->Reset();
    return *slot;
}

bool UsableName(const std::string& codePage) { return !codePage.empty() && codePage.find('/') == std::string::npos; }

// Whether the code page leaves this single byte without a character.
bool ByteUnassigned(const std::string& codePage, unsigned char b)
{
    CConverter& decode = Converter("UTF-8", codePage);
    std::string ignored;
    std::size_t pos = 0;
    const char byte = static_cast<char>(b);
    return decode.IsOpen() && !decode.Run(std::string_view(&byte, 1), pos, ignored) && errno == EILSEQ;
}

// The Windows code pages, each with the converter's other names for its table. Shift_JIS is
// not among 932's: the converter maps it to a table of its own.
struct CWindowsCodePage {
    const char* number;
    const char* aliases[5];  // unused ones stay null
};
const CWindowsCodePage kWindowsPages[] = {
    {"1250", {"WINDOWS-1250", "MS-EE"}},
    {"1251", {"WINDOWS-1251", "MS-CYRL"}},
    {"1252", {"WINDOWS-1252", "MS-ANSI"}},
    {"1253", {"WINDOWS-1253", "MS-GREEK"}},
    {"1254", {"WINDOWS-1254", "MS-TURK"}},
    {"1255", {"WINDOWS-1255", "MS-HEBR"}},
    {"1256", {"WINDOWS-1256", "MS-ARAB"}},
    {"1257", {"WINDOWS-1257", "WINBALTRIM"}},
    {"1258", {"WINDOWS-1258"}},
    {"874", {"WINDOWS-874"}},
    {"932", {"WINDOWS-31J", "MS932", "SJIS-WIN", "SJIS-OPEN", "CSWINDOWS31J"}},
    {"936", {"WINDOWS-936", "MS936", "GBK"}},
    {"949", {"UHC", "MSCP949"}},
    {"950", {"BIG5", "BIG-5", "BIGFIVE", "BIG-FIVE", "CN-BIG5"}},
};

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool AfxIsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool AfxIsValidUtf8(std::string_view text)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = AfxDecodeUtf8At(text, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool AfxIsKnownCodePage(const std::string& codePage)
{
    return UsableName(codePage) && Converter("UTF-8", codePage).IsOpen() && Converter(codePage, "UTF-8").IsOpen();
}

std::optional<std::string> AfxWindowsCodePage(std::string_view name)
{
    const std::string upper = UpperAscii(name);
    for (const CWindowsCodePage& page : kWindowsPages) {
        bool named = upper == page.number || upper == std::string("CP") + page.number;
        for (const char* alias : page.aliases)
            named = named || (alias != nullptr && upper == alias);
        if (!named)
            continue;
        std::string converterName = std::string("CP") + page.number;
        if (!AfxIsKnownCodePage(converterName))
            return std::nullopt;
        return converterName;
    }
    return std::nullopt;
}

std::string AfxCodePageToUtf8(std::string_view bytes, const std::string& codePage)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    CConverter* decode = UsableName(codePage) ? &Converter("UTF-8", codePage) : nullptr;
    if (decode == nullptr || !decode->IsOpen()) {
        for (const char c : bytes)
            AppendUtf8(out, static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c) : kReplacement);
        return out;
    }
    std::size_t pos = 0;
    while (!decode->Run(bytes, pos, out)) {
        if (pos >= bytes.size())
            break;  // an incomplete sequence at the end: nothing left to skip
        const auto b = static_cast<unsigned char>(bytes[pos]);
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? b : kReplacement);
        ++pos;
        decode->Reset();
    }
    return out;
}

std::optional<std::string> AfxUtf8ToCodePage(std::string_view utf8, const std::string& codePage)
{
    if (!UsableName(codePage) || !AfxIsValidUtf8(utf8))
        return std::nullopt;
    CConverter& encode = Converter(codePage, "UTF-8");
    if (!encode.IsOpen())
        return std::nullopt;
    std::string out;
    std::size_t pos = 0;
    while (!encode.Run(utf8, pos, out)) {
        char32_t cp = 0;
        const std::size_t n = pos < utf8.size() ? AfxDecodeUtf8At(utf8, pos, cp) : 0;
        // The C1 controls stand for the bytes the decoder found unassigned.
        if (n == 0 || cp < 0x80 || cp > 0x9F || !ByteUnassigned(codePage, static_cast<unsigned char>(cp)))
            return std::nullopt;
        out += static_cast<char>(cp);
        pos += n;
        encode.Reset();
    }
    return out;
}

std::string AfxUtf16ToUtf8(std::string_view utf16le)
{
    std::string out;
    out.reserve(utf16le.size() / 2);
    const auto unit = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(utf16le[2 * k]) |
                                     static_cast<unsigned char>(utf16le[2 * k + 1]) << 8);
    };
    const std::size_t units = utf16le.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    if (utf16le.size() % 2 != 0)
        AppendUtf8(out, kReplacement);
    return out;
}

std::string AfxUtf8ToUtf16(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t n = AfxDecodeUtf8At(utf8, i, cp);
        if (n == 0) {
            put(kReplacement);
            ++i;
            continue;
        }
        i += n;
        if (cp < 0x10000) {
            put(cp);
        } else {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

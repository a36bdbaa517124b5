// The 8-bit string's searching, slicing and formatting.
#include "framework/String.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

int CString::Find(std::string_view sub, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    const auto pos = m_str.find(sub, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(char ch, int start) const { return Find(std::string_view(&ch, 1), start); }

int CString::ReverseFind(char ch) const
{
    const auto pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int n) const
{
    n = std::clamp(n, 0, GetLength());
    return CString(m_str.substr(0, static_cast<std::size_t>(n)));
}

CString CString::Mid(int first) const
{
    first = std::clamp(first, 0, GetLength());
    return CString(m_str.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int n) const
{
    first = std::clamp(first, 0, GetLength());
    n = std::clamp(n, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

int CString::Replace(std::string_view from, std::string_view to)
{
    if (from.empty())
        return 0;
    std::string out;
    out.reserve(m_str.size());
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_str.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    out.append(m_str, pos, std::string::npos);
    m_str.swap(out);
    return count;
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

void CString::SecureEmpty()
{
    volatile char* p = m_str.data();
    for (std::size_t i = 0; i < m_str.size(); ++i)
        p[i] = 0;
    m_str.clear();
    m_str.shrink_to_fit();
    m_source.reset();
}

namespace {
// The length of the conversion at spec ("%-8llu"), its flags, width, precision and length included.
std::size_t ConversionLength(const char* spec)
{
    std::size_t n = 1;
    while (spec[n] != '\0' && std::strchr("diouxXeEfFgGaAcspn%", spec[n]) == nullptr)
        ++n;
    return spec[n] == '\0' ? n : n + 1;
}

// The spec is one conversion cut from AfxFormat's pattern, which the compiler checked whole.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class Value> std::string Print(const std::string& spec, Value value)
{
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(s.data(), s.size() + 1, spec.c_str(), value);
    return s;
}
#pragma GCC diagnostic pop

// One conversion's text, its value taken from args by the type the conversion names.
std::string FormatOne(const std::string& spec, va_list& args)
{
    const bool wide = spec.find("ll") != std::string::npos || spec.find('j') != std::string::npos;
    const bool size = spec.find('z') != std::string::npos || spec.find('t') != std::string::npos;
    const bool isLong = !wide && spec.find('l') != std::string::npos;
    switch (spec.back()) {
    case '%': return "%";
    case 's': return Print(spec, va_arg(args, const char*));
    case 'p': return Print(spec, va_arg(args, void*));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A': return Print(spec, va_arg(args, double));
    default:
        if (wide)
            return Print(spec, va_arg(args, long long));
        if (size)
            return Print(spec, va_arg(args, std::size_t));
        if (isLong)
            return Print(spec, va_arg(args, long));
        return Print(spec, va_arg(args, int));
    }
}

// The sources of the formatted texts made so far, by their text, while any CString holds them. An
// argument reaches AfxFormat as bare bytes; its text finds the source it was formatted from.
class SourceRegistry {
public:
    void Note(const std::shared_ptr<const CTextSource>& source)
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_sources[source->text] = source;
        // The texts that are gone are dropped now and then, so the table stays as large as the
        // texts alive.
        if (m_sources.size() >= m_sweepAt) {
            std::erase_if(m_sources, [](const auto& entry) { return entry.second.expired(); });
            m_sweepAt = std::max<std::size_t>(64, 2 * m_sources.size());
        }
    }

    std::shared_ptr<const CTextSource> Find(const std::string& text) const
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        const auto found = m_sources.find(text);
        if (found == m_sources.end())
            return nullptr;
        std::shared_ptr<const CTextSource> source = found->second.lock();
        return source && source->text == text ? source : nullptr;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::weak_ptr<const CTextSource>> m_sources;
    std::size_t m_sweepAt = 64;
};

SourceRegistry& Registry()
{
    static SourceRegistry* registry = new SourceRegistry;  // used by texts made at exit too
    return *registry;
}
}  // namespace

void CString::SetSource(std::shared_ptr<const CTextSource> source)
{
    if (source)
        Registry().Note(source);
    m_source = std::move(source);
}

CString AfxFormat(const char* fmt, ...)
{
    auto source = std::make_shared<CTextSource>();
    source->pattern = fmt;
    va_list args;
    va_start(args, fmt);
    for (const char* p = fmt; *p != '\0';) {
        if (*p != '%') {
            source->text += *p++;
            continue;
        }
        const std::size_t length = ConversionLength(p);
        const std::string spec(p, length);
        p += length;
        std::string value = FormatOne(spec, args);
        source->text += value;
        if (spec == "%%")
            continue;
        source->nested.push_back(spec.back() == 's' && !value.empty() ? Registry().Find(value) : nullptr);
        source->args.push_back(std::move(value));
    }
    va_end(args);
    CString text(source->text);
    text.SetSource(std::move(source));
    return text;
}

CString AfxProgramText(const char* marked)
{
    auto source = std::make_shared<CTextSource>();
    source->pattern = marked;
    source->text = marked;
    CString text(source->text);
    text.SetSource(std::move(source));
    return text;
}

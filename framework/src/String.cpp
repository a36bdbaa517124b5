// The 8-bit string's searching, slicing and formatting.
#include "framework/String.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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
}

CString AfxFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(s.data(), s.size() + 1, fmt, args);
    va_end(args);
    return CString(std::move(s));
}

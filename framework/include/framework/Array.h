// The growable array: records held by value, every index checked.
#pragma once

#include "framework/Exceptions.h"

#include <cstddef>
#include <new>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }

    TYPE& ElementAt(int i) { return m_data[Checked(i)]; }
    const TYPE& ElementAt(int i) const { return m_data[Checked(i)]; }
    TYPE& operator[](int i) { return ElementAt(i); }
    const TYPE& operator[](int i) const { return ElementAt(i); }
    TYPE GetAt(int i) const { return ElementAt(i); }
    void SetAt(int i, ARG_TYPE v) { ElementAt(i) = v; }

    int Add(ARG_TYPE v)
    {
        Reserve(m_data.size() + 1);
        m_data.push_back(v);
        return GetSize() - 1;
    }

    void SetSize(int n)
    {
        if (n < 0)
            AfxThrowInvalidArgException();
        Reserve(static_cast<std::size_t>(n));
        try {
            m_data.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

    void RemoveAt(int i, int count = 1)
    {
        if (count < 0 || i < 0 || i + count > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

    void RemoveAll() { m_data.clear(); }

    void Copy(const CArray& other)
    {
        if (&other != this)
            m_data = other.m_data;
    }

    TYPE* GetData() { return m_data.data(); }
    const TYPE* GetData() const { return m_data.data(); }
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    std::size_t Checked(int i) const
    {
        if (i < 0 || i >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<std::size_t>(i);
    }

    // Geometric growth keeps appends amortised constant, so 100,000 records load in linear time.
    void Reserve(std::size_t want)
    {
        if (want <= m_data.capacity())
            return;
        std::size_t doubled = m_data.capacity() * 2;
        try {
            m_data.reserve(want > doubled ? want : doubled);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TYPE> m_data;
};

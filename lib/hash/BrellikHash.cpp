// The digest base class: fixes the interface, hashes nothing.
#include "brellik/BrellikHash.h"

CBrellikHash::~CBrellikHash() = default;

bool CBrellikHash::Init(ULONGLONG totalLength)
{
    m_nTotalLength = totalLength;
    return true;
}

bool CBrellikHash::HashBlock(const BYTE* /*data*/, UINT /*length*/) { return false; }

CString CBrellikHash::GetHashStr() { return CString(); }

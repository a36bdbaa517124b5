// The root class's default virtual hooks.
#include "framework/Object.h"

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    static const CRuntimeClass rc{"CObject"};
    return &rc;
}

CObject::~CObject() = default;

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

void CObject::Dump() const {}

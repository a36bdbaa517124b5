// The root class: every framework and product class derives from it.
#pragma once

#include "framework/Export.h"

class CArchive;
struct CRuntimeClass;

class FRAMEWORK_API CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;

    // The five virtual slots every derived class starts with, in this order.
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump() const;
};

// The name a class answers to; enough for the checked downcasts the system makes.
struct CRuntimeClass {
    const char* m_lpszClassName;
};

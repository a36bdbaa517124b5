// The library's start and stop: it registers with the framework when the process loads it.
#include <framework/Module.h>

#include <cstdlib>

namespace {
constexpr const char* kModuleName = "BrellikLib";

__attribute__((constructor)) void LoadModule()
{
    if (!AfxInitExtensionModule(kModuleName))
        std::abort();  // a library that cannot register must not be used
}

__attribute__((destructor)) void UnloadModule() { AfxTermExtensionModule(kModuleName); }
}  // namespace

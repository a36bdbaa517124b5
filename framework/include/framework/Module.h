// Extension modules: shared libraries that register themselves with the framework when the
// process loads them and unregister when it unloads them.
#pragma once

#include "framework/Export.h"

#include <string>
#include <vector>

FRAMEWORK_API bool AfxInitExtensionModule(const char* moduleName);
FRAMEWORK_API void AfxTermExtensionModule(const char* moduleName);
// The names of the modules registered now, in load order.
FRAMEWORK_API std::vector<std::string> AfxGetExtensionModules();

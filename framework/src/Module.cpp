// The registry of extension modules loaded into the process.
#include "framework/Module.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex& ModulesMutex()
{
    static std::mutex m;
    return m;
}
std::vector<std::string>& Modules()
{
    static std::vector<std::string> modules;
    return modules;
}
}  // namespace

bool AfxInitExtensionModule(const char* moduleName)
{
    if (moduleName == nullptr || *moduleName == '\0')
        return false;
    std::lock_guard lock(ModulesMutex());
    Modules().emplace_back(moduleName);
    return true;
}

void AfxTermExtensionModule(const char* moduleName)
{
    std::lock_guard lock(ModulesMutex());
    auto& m = Modules();
    const auto it = std::find(m.begin(), m.end(), moduleName);
    if (it != m.end())
        m.erase(it);
}

std::vector<std::string> AfxGetExtensionModules()
{
    std::lock_guard lock(ModulesMutex());
    return Modules();
}

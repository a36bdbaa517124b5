// Where the program keeps its settings: ~/.config/Brellik/Brellik.conf (XDG_CONFIG_HOME).
#pragma once

#include <QString>

inline constexpr const char* kSettingsOrganization = "Brellik";
inline constexpr const char* kSettingsApplication = "Brellik";
// Where earlier releases kept them.
inline constexpr const char* kOldSettingsOrganization = "Local AppWizard-Generated Applications";

// Takes over the settings of an earlier release once: when the current file does not exist yet,
// every key of the old file is copied into it and the old file is removed, with its folder when
// that is left empty. Returns whether anything was taken over.
bool MigrateOldSettings();

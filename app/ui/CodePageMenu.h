// The choice of the Windows code page that vaults' names and passwords came from: a submenu of
// the View menu, kept in the settings and handed to the document core.
#pragma once

#include <QString>

#include <string>

class CBrellikDoc;
class QMenu;
class QWidget;

inline constexpr const char* kCodePageSetting = "Settings/CodePage";

// The code page the settings hold, or the default when they hold none or one unknown here.
std::string StoredCodePage();

// A menu of the Windows code pages, the document's checked; choosing one sets it on the
// document (which shows the names again) and stores it.
QMenu* CreateCodePageMenu(CBrellikDoc* doc, QWidget* parent);

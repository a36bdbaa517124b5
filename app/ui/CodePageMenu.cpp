// The Windows code page submenu.
#include "CodePageMenu.h"

#include "UiText.h"

#include "RecentFileList.h"

#include <BrellikDoc.h>
#include <framework/CodePage.h>

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace {

struct CodePageEntry {
    const char* name;  // as iconv names it
    const char* label;
};

// The ANSI code pages of the Windows systems the program ran on.
constexpr CodePageEntry kCodePages[] = {
    {"CP1252", QT_TRANSLATE_NOOP("Brellik", "&Western European (Windows-1252)")},
    {"CP1250", QT_TRANSLATE_NOOP("Brellik", "&Central European (Windows-1250)")},
    {"CP1251", QT_TRANSLATE_NOOP("Brellik", "C&yrillic (Windows-1251)")},
    {"CP1253", QT_TRANSLATE_NOOP("Brellik", "&Greek (Windows-1253)")},
    {"CP1254", QT_TRANSLATE_NOOP("Brellik", "&Turkish (Windows-1254)")},
    {"CP1255", QT_TRANSLATE_NOOP("Brellik", "&Hebrew (Windows-1255)")},
    {"CP1256", QT_TRANSLATE_NOOP("Brellik", "&Arabic (Windows-1256)")},
    {"CP1257", QT_TRANSLATE_NOOP("Brellik", "&Baltic (Windows-1257)")},
    {"CP1258", QT_TRANSLATE_NOOP("Brellik", "&Vietnamese (Windows-1258)")},
    {"CP874", QT_TRANSLATE_NOOP("Brellik", "T&hai (Windows-874)")},
    {"CP932", QT_TRANSLATE_NOOP("Brellik", "&Japanese (Shift JIS, 932)")},
    {"CP936", QT_TRANSLATE_NOOP("Brellik", "Chinese, &Simplified (GBK, 936)")},
    {"CP949", QT_TRANSLATE_NOOP("Brellik", "&Korean (949)")},
    {"CP950", QT_TRANSLATE_NOOP("Brellik", "Chinese, T&raditional (Big5, 950)")},
};

QSettings Settings()
{
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}

}  // namespace

std::string StoredCodePage()
{
    const std::string stored = Settings().value(QString::fromLatin1(kCodePageSetting)).toString().toStdString();
    return AfxWindowsCodePage(stored).value_or(std::string(kDefaultCodePage));
}

QMenu* CreateCodePageMenu(CBrellikDoc* doc, QWidget* parent)
{
    auto* menu = new QMenu(Brellik::tr("Windows &Code Page"), parent);
    menu->setObjectName(QStringLiteral("CodePageMenu"));
    menu->setStatusTip(Brellik::tr("The code page in which vaults from Windows hold their names and passwords"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const CodePageEntry& entry : kCodePages) {
        if (!AfxIsKnownCodePage(entry.name))
            continue;  // a C library built without it
        QAction* action = menu->addAction(UiText(entry.label));
        action->setCheckable(true);
        action->setChecked(doc->GetCodePage() == entry.name);
        action->setData(QString::fromLatin1(entry.name));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [doc, name = std::string(entry.name)] {
            Settings().setValue(QString::fromLatin1(kCodePageSetting), QString::fromStdString(name));
            doc->SetCodePage(name);
        });
    }
    return menu;
}

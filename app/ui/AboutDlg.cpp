// The about box: icon, version line, one line on what the program does, OK.
#include "AboutDlg.h"

#include "Resources.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Brellik"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(BrellikIcon(QStringLiteral("brellik")).pixmap(48, 48));
    auto* version = new QLabel(tr("Brellik Version beta 1.0"), this);
    auto* line = new QLabel(tr("Password-protected vaults for your files"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(line, 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed box, centred on its parent by Qt
    setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
}

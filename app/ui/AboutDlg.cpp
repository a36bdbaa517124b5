// The about box: icon, the build's version, one line on what the program does, the licence and
// a link to the documentation, OK.
#include "AboutDlg.h"

#include "Resources.h"

#include <BrellikVersion.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// The README installed beside the program (by the package, under /usr); a build tree that has
// none links where the package puts it.
QUrl DocumentationUrl()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../" BRELLIK_DOCS_FOLDER "/README.md"));
    return QUrl::fromLocalFile(QFileInfo::exists(beside) ? QDir::cleanPath(beside)
                                                         : QStringLiteral("/usr/" BRELLIK_DOCS_FOLDER "/README.md"));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Brellik"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    icon->setPixmap(BrellikIcon(QStringLiteral("brellik")).pixmap(48, 48));
    auto* version = new QLabel(QStringLiteral("Brellik %1").arg(QStringLiteral(BRELLIK_VERSION)), this);
    version->setObjectName(QStringLiteral("AboutVersion"));
    auto* line = new QLabel(tr("Password-protected vaults for your files"), this);
    // The same terms as the package's copyright file.
    auto* licence = new QLabel(QStringLiteral("Copyright 2026 The Brellik developers. All rights reserved."), this);
    licence->setObjectName(QStringLiteral("AboutLicence"));
    const QUrl docs = DocumentationUrl();
    auto* link =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(docs.toString(QUrl::FullyEncoded).toHtmlEscaped(), docs.toLocalFile().toHtmlEscaped()),
                   this);
    link->setObjectName(QStringLiteral("AboutLink"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(line, 1, 1);
    layout->addWidget(licence, 2, 1);
    layout->addWidget(link, 3, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed box, centred on its parent by Qt
    setWindowIcon(BrellikIcon(QStringLiteral("brellik")));
}

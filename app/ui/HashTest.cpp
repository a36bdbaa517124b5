// The hash tool: standard FIPS 180 digests streamed from the file with a progress bar, shown in
// lower-case hexadecimal as sha1sum and sha512sum print them.
#include "HashTest.h"

#include "Accessibility.h"
#include "PaletteColors.h"

#include "BackgroundWork.h"
#include "CommandGuard.h"
#include "QtText.h"

#include <framework/Cancel.h>
#include <framework/UserInterface.h>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <memory>

namespace {
// A path box that takes a file dropped on it (or on the dialog) as its path.
class CPathEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!DroppedFile(event->mimeData()).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            QLineEdit::dragEnterEvent(event);
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!DroppedFile(event->mimeData()).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            QLineEdit::dragMoveEvent(event);
        }
    }
    void dropEvent(QDropEvent* event) override
    {
        const QString path = DroppedFile(event->mimeData());
        if (path.isEmpty()) {
            QLineEdit::dropEvent(event);
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setText(path);
    }
};
}  // namespace

QString DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
        return QString();
    return data->urls().front().toLocalFile();
}

static QString NormalizedDigest(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c.toLower();
    return out;
}

// The digest in what was pasted: a bare digest (spaces anywhere ignored), a line of sha1sum or
// sha512sum output ("digest  name", "digest *name", "\\digest  name" for an escaped name), or
// its BSD form ("SHA512 (name) = digest").
static QString PastedDigest(const QString& pasted)
{
    const QString line = pasted.trimmed();
    static const QRegularExpression tagged(QStringLiteral("^SHA(?:1|512) \\(.*\\) = ([0-9A-Fa-f]+)$"));
    if (const QRegularExpressionMatch m = tagged.match(line); m.hasMatch())
        return m.captured(1).toLower();
    static const QRegularExpression listed(QStringLiteral("^\\\\?([0-9A-Fa-f]{40}|[0-9A-Fa-f]{128})[ \\t]+\\*?(.*)$"));
    if (const QRegularExpressionMatch m = listed.match(line); m.hasMatch())
        return m.captured(1).toLower();
    return NormalizedDigest(line);
}

DigestMatch CompareDigest(const QString& digest, const QString& pasted)
{
    const QString theirs = PastedDigest(pasted);
    if (theirs.isEmpty() || digest.isEmpty())
        return DigestMatch::nothingToCompare;
    return NormalizedDigest(digest) == theirs ? DigestMatch::same : DigestMatch::different;
}

CHashTest::CHashTest(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Hashing"));
    setAcceptDrops(true);
    m_pFilePath = new CPathEdit(this);
    m_pFilePath->setMinimumWidth(440);
    m_pFilePath->setPlaceholderText(tr("Type, paste or drop the file's path"));
    m_pBrowse = new QPushButton(QStringLiteral("..."), this);
    m_pBrowse->setAutoDefault(false);
    m_pBrowse->setMaximumWidth(32);
    m_pBrowse->setToolTip(tr("Choose a file"));
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(true);
    m_pProgress->setFormat(QStringLiteral("%p%"));
    m_pSha1 = new QRadioButton(QStringLiteral("SHA-1"), this);
    m_pSha512 = new QRadioButton(QStringLiteral("SHA-512"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_pSha1, 0);
    group->addButton(m_pSha512, 1);
    m_pHash = new QLineEdit(this);
    m_pHash->setReadOnly(true);
    m_pHash->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wide enough for a SHA-512 digest whole, so it is read and checked without scrolling.
    m_pHash->setMinimumWidth(m_pHash->fontMetrics().horizontalAdvance(QString(128, QLatin1Char('0'))) +
                             4 * m_pHash->fontMetrics().averageCharWidth());
    m_pCopy = new QPushButton(tr("&Copy"), this);
    m_pCopy->setAutoDefault(false);
    m_pCompare = new QLineEdit(this);
    m_pCompare->setPlaceholderText(tr("Paste a digest to check it"));
    m_pCompare->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pCompareResult = new QLabel(this);
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setDefault(true);
    m_pClose = new QPushButton(tr("Close"), this);
    m_pClose->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(tr(text), this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QT_TR_NOOP("&File:"), m_pFilePath), 0, 0);
    grid->addWidget(m_pFilePath, 0, 1);
    grid->addWidget(m_pBrowse, 0, 2);
    grid->addWidget(label(QT_TR_NOOP("Progress:"), m_pProgress), 1, 0);
    grid->addWidget(m_pProgress, 1, 1, 1, 2);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_pSha1);
    radios->addWidget(m_pSha512);
    radios->addStretch();
    grid->addLayout(radios, 2, 1, 1, 2);
    grid->addWidget(label(QT_TR_NOOP("&Digest:"), m_pHash), 3, 0);
    grid->addWidget(m_pHash, 3, 1);
    grid->addWidget(m_pCopy, 3, 2);
    grid->addWidget(label(QT_TR_NOOP("Compare &with:"), m_pCompare), 4, 0);
    grid->addWidget(m_pCompare, 4, 1, 1, 2);
    grid->addWidget(m_pCompareResult, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addSpacing(40);
    buttons->addWidget(m_pClose);
    buttons->addStretch();
    grid->addLayout(buttons, 6, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The OK button computes and leaves the dialog open; only Close ends it.
    connect(m_pOk, &QPushButton::clicked, this, [this] { RunCommand([this] { OnComputeHash(); }); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { RunCommand([this] { OnBrowse(); }); });
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pCopy, &QPushButton::clicked, this, &CHashTest::OnCopy);
    connect(m_pCompare, &QLineEdit::textChanged, this, &CHashTest::UpdateComparison);
    // A digest belongs to one file and one algorithm: another of either makes it stale.
    connect(m_pFilePath, &QLineEdit::textChanged, this, &CHashTest::ClearResult);
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ClearResult();
    });
    // The dialog keeps its input while it hashes: Cancel, Escape and the close box stop the work.
    m_pWork = new CBackgroundWork(this, CBackgroundWork::Display::ownControls);
    connect(m_pWork, &CBackgroundWork::ProgressChanged, m_pProgress, &QProgressBar::setValue);
    m_pCompareResult->setAccessibleName(tr("Comparison"));
    NameControls(this);
    UpdateData(false);
}

void CHashTest::ClearResult()
{
    if (m_bComputing)
        return;
    m_strHash.Empty();
    m_pHash->clear();
    m_pProgress->setValue(0);
    UpdateComparison();
}

void CHashTest::OnCopy()
{
    if (!m_pHash->text().isEmpty())
        QGuiApplication::clipboard()->setText(m_pHash->text());
}

void CHashTest::UpdateComparison()
{
    switch (CompareDigest(m_pHash->text(), m_pCompare->text())) {
    case DigestMatch::nothingToCompare: ShowVerdict(QString(), QString(), false); break;
    case DigestMatch::same: ShowVerdict(QStringLiteral("\u2714"), tr("The digests match."), false); break;
    case DigestMatch::different: ShowVerdict(QStringLiteral("\u2716"), tr("The digests differ."), true); break;
    }
}

void CHashTest::ShowVerdict(const QString& glyph, const QString& words, bool mismatch)
{
    // The glyph is for the eye at a glance; the words carry the verdict, also to a screen reader.
    m_pCompareResult->setText(words.isEmpty() ? QString() : glyph + QLatin1Char(' ') + words);
    m_pCompareResult->setAccessibleDescription(words);
    ShowAsError(m_pCompareResult, mismatch);
}

void CHashTest::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CHashTest::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty() || m_bComputing)
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_pFilePath->setText(path);
}

void CHashTest::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strFilePath = HostPath(m_pFilePath->text());
        m_strHash = Utf8Bytes(m_pHash->text());
        m_nAlgorithm = m_pSha512->isChecked() ? 1 : 0;
    } else {
        m_pFilePath->setText(PathText(m_strFilePath));
        m_pHash->setText(Utf8Text(m_strHash));
        m_pHash->setCursorPosition(0);  // a long digest is read from its start
        (m_nAlgorithm == 1 ? m_pSha512 : m_pSha1)->setChecked(true);
        UpdateComparison();
    }
}

void CHashTest::OnBrowse()
{
    CString path;
    if (!AfxGetUserInterface().AskOpenFileName(
            FileDialogOptions{QT_TRANSLATE_NOOP("Brellik", "Choose File to Hash"), "", ""}, path))
        return;
    // The radio choice made since the last computation is kept, not reset by the redisplay.
    UpdateData(true);
    m_strFilePath = path;
    UpdateData(false);
}

void CHashTest::SetComputing(bool computing)
{
    m_bComputing = computing;
    m_pOk->setEnabled(!computing);
    m_pBrowse->setEnabled(!computing);
    m_pSha1->setEnabled(!computing);
    m_pSha512->setEnabled(!computing);
    m_pFilePath->setReadOnly(computing);
    m_pClose->setText(computing ? tr("Cancel") : tr("Close"));
    m_pClose->setEnabled(true);
}

void CHashTest::OnComputeHash()
{
    if (m_bComputing)
        return;
    UpdateData(true);
    if (m_strFilePath.IsEmpty())
        return;
    const CString path = m_strFilePath;
    const int algorithm = m_nAlgorithm;
    struct Computing {
        CHashTest& dlg;
        explicit Computing(CHashTest& d) : dlg(d)
        {
            dlg.SetComputing(true);
            emit dlg.ComputationStarted();
        }
        ~Computing()
        {
            dlg.SetComputing(false);
            emit dlg.ComputationEnded();
        }
    } computing(*this);
    // The bar of the file before says nothing about this one; a file that cannot be read
    // leaves the last result, bar and digest, as it was.
    const int lastShown = m_pProgress->value();
    m_pProgress->setValue(0);
    bool started = false;
    CString digest;
    try {
        const auto which = algorithm == 1 ? CBrellikDigest::Algorithm::sha512 : CBrellikDigest::Algorithm::sha1;
        m_pWork->Run([&] {
            started = true;
            const std::unique_ptr<IProgressWindow> report = m_pWork->CreateProgress(path);
            digest = CBrellikDigest::Hex(HashFile(path, which, [&](int p) { report->SetProgress(p); }));
        });
    } catch (const CUserException&) {
        if (!started)
            throw;  // refused, and said so: the last result stays
        // Stopped: the digest of part of a file would be a wrong answer, so none is shown,
        // nor the share that was read.
        m_pProgress->setValue(0);
        m_strHash.Empty();
        UpdateData(false);
        return;
    } catch (...) {
        m_pProgress->setValue(lastShown);
        throw;
    }
    m_pProgress->setValue(100);  // all of it was read, an empty file too
    m_strHash = digest;
    UpdateData(false);
}

void CHashTest::reject()
{
    if (m_bComputing) {
        AfxRequestCancel();
        m_pClose->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void CHashTest::closeEvent(QCloseEvent* event)
{
    if (m_bComputing) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

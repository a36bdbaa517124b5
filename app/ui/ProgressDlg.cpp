// The "Please Wait" window.
#include "ProgressDlg.h"

#include "Accessibility.h"
#include "QtText.h"
#include "SizeText.h"
#include "UiText.h"

#include <framework/Cancel.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kSpeedWindowMs = 3000;
}

void RepaintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

CProgressDlg::CProgressDlg(const CString& message, QWidget* parent, bool showNow) : QDialog(parent)
{
    setWindowTitle(tr("Please Wait"));
    setModal(false);
    m_pMessage = new QLineEdit(UiText(message), this);
    m_pMessage->setReadOnly(true);
    m_pMessage->setFrame(false);
    m_pMessage->setFocusPolicy(Qt::NoFocus);
    m_pMessage->setMinimumWidth(420);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(true);
    m_pDetail = new QLabel(this);
    m_pFile = new QLabel(this);
    m_pFile->setObjectName(QStringLiteral("ProgressFile"));
    m_pFile->hide();  // only a command over many files has a line of its own for the file
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setAutoDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CProgressDlg::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pDetail, 1);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // its content is fixed, and so is its size
    layout->addWidget(m_pMessage);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pFile);
    layout->addLayout(buttons);
    m_pMessage->setAccessibleName(tr("Current step"));
    m_pProgress->setAccessibleName(tr("Progress"));
    m_pDetail->setAccessibleName(tr("Amount done"));
    NameControls(this);
    m_clock.start();
    m_bStandalone = showNow;
    if (showNow) {
        show();
        repaint();
        RepaintNow();
    }
}

CProgressDlg::~CProgressDlg()
{
    if (isVisible()) {
        hide();
        RepaintNow();
    }
}

void CProgressDlg::SetMessage(const QString& message)
{
    if (m_pMessage->text() != message)
        m_pMessage->setText(message);
    if (!m_bWholeCommand)
        m_samples.clear();
}

void CProgressDlg::ShowProgress(int percent)
{
    m_pProgress->setValue(std::clamp(percent, 0, 100));
    m_pDetail->clear();
    RepaintIfStandalone();
}

void CProgressDlg::ShowBytes(ULONGLONG done, ULONGLONG total)
{
    const ULONGLONG capped = std::min(done, total);
    const int percent =
        total == 0 ? 0 : static_cast<int>(static_cast<double>(capped) * 100.0 / static_cast<double>(total));
    m_pProgress->setValue(percent);
    ShowAmounts(capped, total);
    RepaintIfStandalone();
}

void CProgressDlg::ShowCommandBytes(ULONGLONG done, ULONGLONG total)
{
    if (!m_bWholeCommand) {
        m_bWholeCommand = true;
        m_samples.clear();
        m_pFile->show();
    }
    const ULONGLONG capped = std::min(done, total);
    const int percent =
        total == 0 ? 100 : static_cast<int>(static_cast<double>(capped) * 100.0 / static_cast<double>(total));
    // A total that grows may lower the share a little: the bar holds where it was instead.
    m_pProgress->setValue(std::max(m_pProgress->value(), percent));
    ShowAmounts(capped, total);
    RepaintIfStandalone();
}

void CProgressDlg::ShowFileBytes(ULONGLONG done, ULONGLONG total)
{
    m_pFile->setText(tr("%1 of %2").arg(SizeText(std::min(done, total)), SizeText(total)));
}

void CProgressDlg::ShowFilePercent(int percent)
{
    m_pFile->setText(QStringLiteral("%1 %").arg(std::clamp(percent, 0, 100)));
}

void CProgressDlg::ShowAmounts(ULONGLONG done, ULONGLONG total)
{
    QString detail = tr("%1 of %2").arg(SizeText(done), SizeText(total));
    const double speed = Speed(done);
    if (speed > 0) {
        detail = tr("%1, %2/s, %3 left")
                     .arg(detail, SizeText(static_cast<ULONGLONG>(speed)),
                          FormatDuration(static_cast<double>(total - done) / speed));
    }
    m_pDetail->setText(detail);
}

void CProgressDlg::RepaintIfStandalone()
{
    if (!m_bStandalone)
        return;
    repaint();
    RepaintNow();
}

void CProgressDlg::ShowCancelling()
{
    m_pCancel->setEnabled(false);
    m_pDetail->setText(tr("Cancelling..."));
}

double CProgressDlg::Speed(ULONGLONG done)
{
    const qint64 now = m_clock.elapsed();
    if (!m_samples.empty() && done < m_samples.back().second)
        m_samples.clear();  // a new file
    m_samples.emplace_back(now, done);
    while (m_samples.size() > 2 && now - m_samples.front().first > kSpeedWindowMs)
        m_samples.pop_front();
    const qint64 span = now - m_samples.front().first;
    if (span < 250)
        return 0;  // too soon to say
    return static_cast<double>(done - m_samples.front().second) * 1000.0 / static_cast<double>(span);
}

QString CProgressDlg::FormatDuration(double seconds)
{
    const auto s = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
    if (s < 60)
        return tr("%1 s").arg(s);
    if (s < 3600)
        return tr("%1 min %2 s").arg(s / 60).arg(s % 60);
    return tr("%1 h %2 min").arg(s / 3600).arg((s % 3600) / 60);
}

void CProgressDlg::Cancel()
{
    AfxRequestCancel();
    ShowCancelling();
    emit CancelRequested();
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();  // the window goes when the work has stopped
    if (m_pCancel->isEnabled())
        Cancel();
}

void CProgressDlg::reject()
{
    if (m_pCancel->isEnabled())
        Cancel();
}

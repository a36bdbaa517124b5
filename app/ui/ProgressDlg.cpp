// The "Please Wait" window.
#include "ProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

void RepaintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

CProgressDlg::CProgressDlg(const CString& message, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(false);
    m_pMessage = new QLineEdit(QString::fromLocal8Bit(message.GetString()), this);
    m_pMessage->setReadOnly(true);
    m_pMessage->setFrame(false);
    m_pMessage->setFocusPolicy(Qt::NoFocus);
    m_pMessage->setMinimumWidth(320);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pMessage);
    layout->addWidget(m_pProgress);
    show();
    repaint();
    RepaintNow();
}

CProgressDlg::~CProgressDlg()
{
    hide();
    RepaintNow();
}

void CProgressDlg::ShowProgress(int percent)
{
    m_pProgress->setValue(std::clamp(percent, 0, 100));
    m_pProgress->repaint();
    RepaintNow();
}

// The work it stands for cannot be stopped from here.
void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void CProgressDlg::reject() {}

// The password prompt; the typed text stays in the edits only until OK takes it over.
#include "PasswordDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* MakeMaskedEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(CPasswordDlg::kMaxLength);
    edit->setMinimumWidth(260);
    return edit;
}
}  // namespace

CPasswordDlg::CPasswordDlg(bool confirm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);

    auto* fields = new QGridLayout;
    m_pEdit = MakeMaskedEdit(this);
    auto* label = new QLabel(QStringLiteral("Password:"), this);
    label->setBuddy(m_pEdit);
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_pEdit, 0, 1);
    if (confirm) {
        m_pConfirm = MakeMaskedEdit(this);
        auto* confirmLabel = new QLabel(QStringLiteral("Confirm:"), this);
        confirmLabel->setBuddy(m_pConfirm);
        fields->addWidget(confirmLabel, 1, 0);
        fields->addWidget(m_pConfirm, 1, 1);
        m_pMismatch = new QLabel(this);
        m_pMismatch->setStyleSheet(QStringLiteral("color: #b00020"));
        m_pMismatch->hide();
        fields->addWidget(m_pMismatch, 2, 1);
    }

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    m_pOk->setAutoDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CPasswordDlg::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setTabOrder(m_pOk, m_pEdit);
    if (m_pConfirm != nullptr)
        setTabOrder(m_pEdit, m_pConfirm);
    m_pEdit->setFocus();
}

CPasswordDlg::~CPasswordDlg() { m_strPassword.SecureEmpty(); }

void CPasswordDlg::accept()
{
    // The confirming prompt makes a new password: an empty one would lock nothing.
    if (m_pConfirm != nullptr && m_pEdit->text().isEmpty()) {
        m_pMismatch->setText(QStringLiteral("An empty password protects nothing."));
        m_pMismatch->show();
        m_pEdit->setFocus();
        return;
    }
    if (m_pConfirm != nullptr && m_pConfirm->text() != m_pEdit->text()) {
        m_pMismatch->setText(QStringLiteral("The two passwords differ. Type them again."));
        m_pMismatch->show();
        m_pConfirm->clear();
        m_pEdit->selectAll();
        m_pEdit->setFocus();
        return;
    }
    m_strPassword.SecureEmpty();
    m_strPassword = CString(m_pEdit->text().toLocal8Bit().toStdString());
    m_pEdit->clear();
    if (m_pConfirm != nullptr)
        m_pConfirm->clear();
    QDialog::accept();
}

void CPasswordDlg::reject() {}

void CPasswordDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

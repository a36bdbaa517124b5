// The password prompt; the typed text stays in the edits only until OK takes it over.
#include "PasswordDlg.h"

#include "UiText.h"
#include "Accessibility.h"
#include "PaletteColors.h"

#include <BrellikStrings.h>
#include <PasswordText.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit* CPasswordDlg::MakeMaskedEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxLength);
    edit->setMinimumWidth(260);
    return edit;
}

bool CPasswordDlg::NewPasswordAccepted(QLineEdit* edit, QLineEdit* confirm, QLabel* mismatch)
{
    // An empty password would lock nothing.
    if (edit->text().isEmpty()) {
        mismatch->setText(tr("An empty password protects nothing."));
        mismatch->show();
        edit->setFocus();
        return false;
    }
    if (confirm->text() != edit->text()) {
        mismatch->setText(tr("The two passwords differ. Type them again."));
        mismatch->show();
        confirm->clear();
        edit->selectAll();
        edit->setFocus();
        return false;
    }
    return true;
}

bool CPasswordDlg::TakeEditText(QLineEdit* edit, QLabel* problem, CString& password)
{
    QByteArray typed = edit->text().toUtf8();
    std::string text(typed.constData(), static_cast<std::size_t>(typed.size()));
    typed.fill('\0');
    const PasswordTextFault fault = TakePasswordLine(text);
    if (fault != PasswordTextFault::none) {
        WipePasswordText(text);
        problem->setText(UiText(PasswordTextMessage(fault)));
        problem->show();
        edit->selectAll();
        edit->setFocus();
        return false;
    }
    password.SecureEmpty();
    password = CString(text);
    WipePasswordText(text);
    return true;
}

CPasswordDlg::CPasswordDlg(bool confirm, QWidget* parent, const QString& vaultName) : QDialog(parent)
{
    setWindowTitle(tr("Password"));
    setModal(true);
    m_pVault = new QLabel(tr("Password for %1").arg(vaultName), this);
    m_pVault->setTextFormat(Qt::PlainText);
    m_pVault->setVisible(!vaultName.isEmpty());

    auto* fields = new QGridLayout;
    m_pFields = fields;
    m_pEdit = MakeMaskedEdit(this);
    auto* label = new QLabel(tr("Password:"), this);
    label->setBuddy(m_pEdit);
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_pEdit, 0, 1);
    if (confirm) {
        m_pConfirm = MakeMaskedEdit(this);
        auto* confirmLabel = new QLabel(tr("Confirm:"), this);
        confirmLabel->setBuddy(m_pConfirm);
        fields->addWidget(confirmLabel, 1, 0);
        fields->addWidget(m_pConfirm, 1, 1);
    }
    // Why a password was not taken: a mismatch, or a rule it breaks.
    m_pMismatch = new QLabel(this);
    ShowAsError(m_pMismatch);
    m_pMismatch->hide();
    fields->addWidget(m_pMismatch, 2, 1);

    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setDefault(true);
    m_pOk->setAutoDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CPasswordDlg::accept);
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setAutoDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CPasswordDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // its content is fixed, and so is its size
    layout->addWidget(m_pVault);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setTabOrder(m_pOk, m_pCancel);
    setTabOrder(m_pCancel, m_pEdit);
    if (m_pConfirm != nullptr)
        setTabOrder(m_pEdit, m_pConfirm);
    NameControls(this);
    m_pEdit->setFocus();
}

CPasswordDlg::~CPasswordDlg() { m_strPassword.SecureEmpty(); }

void CPasswordDlg::OfferStrongFormat()
{
    if (m_pStrong != nullptr)
        return;
    m_pStrong = new QCheckBox(UiText(IDS_STRONG_FORMAT_CHOICE), this);
    m_pStrong->setObjectName(QStringLiteral("StrongFormat"));
    m_pFields->addWidget(m_pStrong, 3, 1);
    setTabOrder(m_pConfirm != nullptr ? m_pConfirm : m_pEdit, m_pStrong);
    NameControls(this);
}

void CPasswordDlg::ShowRetry(const QString& problem, const QString& tried)
{
    m_pEdit->setText(tried);
    m_pEdit->selectAll();
    m_pEdit->setFocus();
    m_pMismatch->setText(problem);
    m_pMismatch->show();
}

bool CPasswordDlg::ChoseStrongFormat() const { return m_pStrong != nullptr && m_pStrong->isChecked(); }

void CPasswordDlg::accept()
{
    // The confirming prompt makes a new password.
    if (m_pConfirm != nullptr && !NewPasswordAccepted(m_pEdit, m_pConfirm, m_pMismatch))
        return;
    if (!TakeEditText(m_pEdit, m_pMismatch, m_strPassword))
        return;
    m_pEdit->clear();
    if (m_pConfirm != nullptr)
        m_pConfirm->clear();
    QDialog::accept();
}

void CPasswordDlg::reject()
{
    m_strPassword.SecureEmpty();
    m_pEdit->clear();
    if (m_pConfirm != nullptr)
        m_pConfirm->clear();
    QDialog::reject();
}

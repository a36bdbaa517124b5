// The password change dialog; the typed text stays in the edits only until OK takes it over.
#include "ChangePasswordDlg.h"

#include "PasswordDlg.h"

#include "UiText.h"
#include "Accessibility.h"
#include "PaletteColors.h"

#include <BrellikStrings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CChangePasswordDlg::CChangePasswordDlg(bool offerConversion, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(UiText(IDS_CHANGE_PASSWORD_TITLE));
    setModal(true);

    auto* fields = new QGridLayout;
    m_pEdit = CPasswordDlg::MakeMaskedEdit(this);
    auto* label = new QLabel(tr("New password:"), this);
    label->setBuddy(m_pEdit);
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_pEdit, 0, 1);
    m_pConfirm = CPasswordDlg::MakeMaskedEdit(this);
    auto* confirmLabel = new QLabel(tr("Confirm:"), this);
    confirmLabel->setBuddy(m_pConfirm);
    fields->addWidget(confirmLabel, 1, 0);
    fields->addWidget(m_pConfirm, 1, 1);
    m_pMismatch = new QLabel(this);
    ShowAsError(m_pMismatch);
    m_pMismatch->hide();
    fields->addWidget(m_pMismatch, 2, 1);
    if (offerConversion) {
        m_pConvert = new QCheckBox(UiText(IDS_CONVERT_TO_STRONG), this);
        m_pConvert->setObjectName(QStringLiteral("ConvertToStrong"));
        fields->addWidget(m_pConvert, 3, 1);
    } else {
        m_pNewVaultKey = new QCheckBox(UiText(IDS_REPLACE_VAULT_KEY), this);
        m_pNewVaultKey->setObjectName(QStringLiteral("ReplaceVaultKey"));
        fields->addWidget(m_pNewVaultKey, 3, 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChangePasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CChangePasswordDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // its content is fixed, and so is its size
    layout->addLayout(fields);
    layout->addWidget(buttons);
    NameControls(this);
    m_pEdit->setFocus();
}

CChangePasswordDlg::~CChangePasswordDlg() { m_strPassword.SecureEmpty(); }

void CChangePasswordDlg::accept()
{
    if (!CPasswordDlg::NewPasswordAccepted(m_pEdit, m_pConfirm, m_pMismatch))
        return;
    if (!CPasswordDlg::TakeEditText(m_pEdit, m_pMismatch, m_strPassword))
        return;
    m_bConvert = m_pConvert != nullptr && m_pConvert->isChecked();
    m_bNewVaultKey = m_pNewVaultKey != nullptr && m_pNewVaultKey->isChecked();
    m_pEdit->clear();
    m_pConfirm->clear();
    QDialog::accept();
}

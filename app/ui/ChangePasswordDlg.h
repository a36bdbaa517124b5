// File > Change Password...: the vault's new password, typed twice; for a classic vault the
// choice of converting it to the strong format, for a strong one that of replacing its vault key
// too. Unlike the password prompt it can be cancelled.
#pragma once

#include <framework/String.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CChangePasswordDlg : public QDialog {
    Q_OBJECT
public:
    // offerConversion: the vault is classic, so it may become strong; otherwise it is strong and
    // may have its vault key replaced.
    explicit CChangePasswordDlg(bool offerConversion, QWidget* parent = nullptr);
    ~CChangePasswordDlg() override;

    CString m_strPassword;
    bool m_bConvert = false;
    bool m_bNewVaultKey = false;

    QLineEdit* PasswordEdit() const { return m_pEdit; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }
    QCheckBox* ConvertBox() const { return m_pConvert; }
    QCheckBox* NewVaultKeyBox() const { return m_pNewVaultKey; }
    QPushButton* OkButton() const { return m_pOk; }
    QLabel* MismatchLabel() const { return m_pMismatch; }

    void accept() override;

private:
    QLineEdit* m_pEdit;
    QLineEdit* m_pConfirm;
    QLabel* m_pMismatch;
    QCheckBox* m_pConvert = nullptr;
    QCheckBox* m_pNewVaultKey = nullptr;
    QPushButton* m_pOk;
};

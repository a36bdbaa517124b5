// File > Change Password...: the vault's new password, typed twice, and for a classic vault the
// choice of converting it to the strong format. Unlike the password prompt it can be cancelled.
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
    // offerConversion: the vault is classic, so it may become strong.
    explicit CChangePasswordDlg(bool offerConversion, QWidget* parent = nullptr);
    ~CChangePasswordDlg() override;

    CString m_strPassword;
    bool m_bConvert = false;

    QLineEdit* PasswordEdit() const { return m_pEdit; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }
    QCheckBox* ConvertBox() const { return m_pConvert; }
    QPushButton* OkButton() const { return m_pOk; }
    QLabel* MismatchLabel() const { return m_pMismatch; }

    void accept() override;

private:
    QLineEdit* m_pEdit;
    QLineEdit* m_pConfirm;
    QLabel* m_pMismatch;
    QCheckBox* m_pConvert = nullptr;
    QPushButton* m_pOk;
};

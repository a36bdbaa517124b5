// The modal password prompt: no cancel, it closes only through OK.
#pragma once

#include <framework/String.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QGridLayout;
class QLineEdit;
class QPushButton;

class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // The longest password the vault's encoder takes.
    static constexpr int kMaxLength = 987;

    // With confirm, a second field must repeat the password: a new vault's password has no
    // other check, and a typo would lock its owner out.
    explicit CPasswordDlg(bool confirm = false, QWidget* parent = nullptr);
    ~CPasswordDlg() override;

    CString m_strPassword;

    QLineEdit* PasswordEdit() const { return m_pEdit; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }
    QPushButton* OkButton() const { return m_pOk; }
    QLabel* MismatchLabel() const { return m_pMismatch; }

    // A new vault's prompt also offers the strong format, unticked.
    void OfferStrongFormat();
    QCheckBox* StrongFormatBox() const { return m_pStrong; }
    bool ChoseStrongFormat() const;

    void accept() override;
    // Escape and every other cancel request leave the prompt open.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_pEdit;
    QLineEdit* m_pConfirm = nullptr;
    QLabel* m_pMismatch = nullptr;
    QPushButton* m_pOk;
    QCheckBox* m_pStrong = nullptr;
    QGridLayout* m_pFields;
};

// The modal password prompt, naming the vault it is for: OK takes the password; Cancel,
// Escape and the close box leave it without one.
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
    // A masked edit that takes at most kMaxLength characters; the change dialog uses it too.
    static QLineEdit* MakeMaskedEdit(QWidget* parent);
    // The checks a new password passes before it is taken: not empty, and typed the same twice.
    // When one fails, says why in the mismatch label, readies the edits and returns false.
    static bool NewPasswordAccepted(QLineEdit* edit, QLineEdit* confirm, QLabel* mismatch);
    // Takes the edit's text as a password under the rules every password meets. When it
    // breaks one, says why in the label, readies the edit and returns false.
    static bool TakeEditText(QLineEdit* edit, QLabel* problem, CString& password);

    // With confirm, a second field must repeat the password: a new vault's password has no
    // other check, and a typo would lock its owner out.
    explicit CPasswordDlg(bool confirm = false, QWidget* parent = nullptr, const QString& vaultName = QString());
    ~CPasswordDlg() override;

    CString m_strPassword;

    QLineEdit* PasswordEdit() const { return m_pEdit; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QLabel* MismatchLabel() const { return m_pMismatch; }
    // "Password for Photos.brl"; hidden when the vault has no name yet.
    QLabel* VaultLabel() const { return m_pVault; }

    // A new vault's prompt also offers the strong format, unticked.
    void OfferStrongFormat();
    QCheckBox* StrongFormatBox() const { return m_pStrong; }
    bool ChoseStrongFormat() const;

    // The prompt after a password that did not open the vault: problem inside it, the text
    // tried in the edit and selected, so typing replaces it.
    void ShowRetry(const QString& problem, const QString& tried);

    void accept() override;
    void reject() override;

private:
    QLineEdit* m_pEdit;
    QLineEdit* m_pConfirm = nullptr;
    QLabel* m_pMismatch = nullptr;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QLabel* m_pVault;
    QCheckBox* m_pStrong = nullptr;
    QGridLayout* m_pFields;
};

// The modal "Hashing" dialog: the SHA-1 or SHA-512 digest of any file in lower-case hexadecimal.
#pragma once

#include <FileHash.h>
#include <framework/String.h>

#include <QDialog>

#include <functional>

class CBackgroundWork;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CHashTest : public QDialog {
    Q_OBJECT
public:
    // Files are read in pieces of this many bytes, a multiple of both block sizes.
    static constexpr unsigned kChunkSize = kHashFilePiece;

    explicit CHashTest(QWidget* parent = nullptr);

    // Members <-> controls: true takes the controls' values, false shows the members.
    void UpdateData(bool saveAndValidate);

    void OnBrowse();
    // Hashes on the dialog's background work while the dialog keeps painting; Close (labelled
    // Cancel meanwhile), Escape and the close box stop it, and then no digest is shown.
    void OnComputeHash();
    bool IsComputing() const { return m_bComputing; }
    // Puts the digest on the clipboard.
    void OnCopy();

    CString m_strFilePath;
    CString m_strHash;
    int m_nAlgorithm = 0;  // 0 SHA-1, 1 SHA-512

    QLineEdit* FilePathEdit() const { return m_pFilePath; }
    QLineEdit* HashEdit() const { return m_pHash; }
    QProgressBar* ProgressBar() const { return m_pProgress; }
    QRadioButton* Sha1Button() const { return m_pSha1; }
    QRadioButton* Sha512Button() const { return m_pSha512; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CloseButton() const { return m_pClose; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QPushButton* CopyButton() const { return m_pCopy; }
    QLineEdit* CompareEdit() const { return m_pCompare; }
    QLabel* CompareResult() const { return m_pCompareResult; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

signals:
    void ComputationStarted();
    void ComputationEnded();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetComputing(bool computing);
    // Takes the digest, its verdict and the bar away.
    void ClearResult();
    void UpdateComparison();
    void ShowVerdict(const QString& glyph, const QString& words, bool mismatch);

    QLineEdit* m_pFilePath;
    QLineEdit* m_pHash;
    QProgressBar* m_pProgress;
    QRadioButton* m_pSha1;
    QRadioButton* m_pSha512;
    QPushButton* m_pOk;
    QPushButton* m_pClose;
    QPushButton* m_pBrowse;
    QPushButton* m_pCopy;
    QLineEdit* m_pCompare;
    QLabel* m_pCompareResult;
    CBackgroundWork* m_pWork;
    bool m_bComputing = false;
};

// The local file a drop carries (its first), or empty.
QString DroppedFile(const QMimeData* data);

// Whether a pasted digest is the one shown: any case, white space ignored; a line of sha1sum or
// sha512sum output counts as its digest.
enum class DigestMatch { nothingToCompare, same, different };
DigestMatch CompareDigest(const QString& digest, const QString& pasted);

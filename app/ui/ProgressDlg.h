// The modeless "Please Wait" window of long operations: on screen from construction to
// destruction, repainted at every step because the work does not return to the event loop.
#pragma once

#include <framework/String.h>
#include <framework/UserInterface.h>

#include <QDialog>

class QLineEdit;
class QProgressBar;

class CProgressDlg : public QDialog, public IProgressWindow {
    Q_OBJECT
public:
    explicit CProgressDlg(const CString& message, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // A percentage, 0 to 100.
    void ShowProgress(int percent) override;

    QProgressBar* ProgressBar() const { return m_pProgress; }
    QLineEdit* MessageEdit() const { return m_pMessage; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QProgressBar* m_pProgress;
    QLineEdit* m_pMessage;
};

// Paints whatever waits to be painted without taking any input: the work in progress runs on
// this thread and must not be re-entered by a click.
void RepaintNow();

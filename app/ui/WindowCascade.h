// Windows of the program in other processes of the session: a second window would otherwise open
// exactly over the first (both restore the same remembered place), and its boxes with it.
#pragma once

#include <QString>

class QWidget;

class CWindowMarker {
public:
    // Marks this process as having a window, under XDG_RUNTIME_DIR/brellik/windows.
    CWindowMarker();
    ~CWindowMarker();
    CWindowMarker(const CWindowMarker&) = delete;
    CWindowMarker& operator=(const CWindowMarker&) = delete;

    // The other processes with a window when this one started; marks of ended processes go.
    int Others() const { return m_nOthers; }
    // Moves the window down and right by a step per other window, kept on its screen.
    void Cascade(QWidget& window) const;

private:
    QString m_strPath;
    int m_nOthers = 0;
};

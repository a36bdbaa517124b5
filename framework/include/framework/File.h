// The plain binary file over a POSIX descriptor; errors raise CFileException.
#pragma once

#include "framework/Object.h"
#include "framework/String.h"
#include "framework/Types.h"

class CFileException;

class FRAMEWORK_API CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    CFile(const char* fileName, UINT openFlags);  // throws CFileException on failure
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Virtual slots after CObject's five, in this order.
    ~CFile() override;
    virtual ULONGLONG GetPosition() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char* newName);
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual CFile* Duplicate() const;
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual void SetLength(ULONGLONG newLen);
    virtual ULONGLONG GetLength() const;
    virtual UINT Read(void* buf, UINT count);
    // Reads count bytes at offset (fewer only at the end of the file) without a seek, and
    // without moving the position Read and Write use. A file that keeps its bytes other than
    // in a descriptor overrides it with Read.
    virtual UINT ReadAt(void* buf, UINT count, ULONGLONG offset);
    virtual void Write(const void* buf, UINT count);
    virtual void LockRange(ULONGLONG pos, ULONGLONG count);
    virtual void UnlockRange(ULONGLONG pos, ULONGLONG count);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual UINT GetBufferPtr(UINT command, UINT count = 0, void** ppBufStart = nullptr, void** ppBufMax = nullptr);

    // Opens a regular file for reading only. The open does not wait (a FIFO or a device put at
    // the path cannot hang it), and anything but a regular file is refused before any read,
    // with invalidFile as the cause.
    BOOL OpenRegularFile(const char* fileName, CFileException* error = nullptr);

    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    bool IsOpen() const { return m_hFile >= 0; }
    int GetHandle() const { return m_hFile; }
    // Gives the descriptor up without closing it, for the caller to close: the file is then
    // closed as far as this object goes.
    int ReleaseHandle()
    {
        const int handle = m_hFile;
        m_hFile = -1;
        return handle;
    }
    // Takes over an open descriptor, closed with the file; fileName names it in messages.
    void Attach(int fd, const char* fileName);

    // Starts the disk writing of what has been written so far, without waiting for it, so a
    // final flush of a large durable file has little left to do.
    void StartWriteBehind();
    // From now on, every kWriteBehindStep bytes written start their disk writing, as a durable
    // file's do: for a file opened otherwise that will be flushed after a large write.
    void WriteBehindAsWritten() { m_bWriteBehind = true; }
    // Counts bytes that reached the file other than through Write (a kernel copy), so that the
    // write-behind still starts once per kWriteBehindStep, not once per copy.
    void NoteWritten(ULONGLONG count);
    // Reserves room for a file that will grow to length bytes, without changing its length, so
    // the writes that follow need not allocate as they go. Advisory: nothing fails.
    void Preallocate(ULONGLONG length);

    // The unit to which every write is padded with fill (the encrypting stream: its cipher
    // block), so that an archive reading the file knows where the fill of a hand-over lies; 1
    // when writes are stored as they are.
    UINT GetWritePadding() const { return m_nWritePadding; }

protected:
    // Opens the descriptor for the given path; fills error and returns false on failure.
    bool OpenDescriptor(const char* fileName, UINT openFlags, CFileException* error, int extraFlags, int mode);
    void CloseDescriptor(bool reportErrors);

    int m_hFile = -1;
    CString m_strFileName;
    UINT m_nWritePadding = 1;
    // Durable files start writing to disk behind the writer, every kWriteBehindStep bytes.
    bool m_bWriteBehind = false;
    ULONGLONG m_nWrittenSinceWriteBehind = 0;
    static constexpr ULONGLONG kWriteBehindStep = 8ull << 20;
};

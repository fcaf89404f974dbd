#pragma once

#include <stddef.h>

// The framework's 8-bit text: bytes in the ANSI code page, always NUL-terminated.
// Each object owns its buffer (no sharing), so GetBuffer gives writable storage.
// Running out of memory throws CMemoryException.
class CString {
public:
    CString() = default;
    CString(const char* text);
    CString(const char* text, int length);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);

    // Number of bytes, without the terminating NUL.
    int GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    operator const char*() const { return m_data ? m_data : ""; }

    // The first `count` bytes (all of them when count is larger).
    CString Left(int count) const;
    // The bytes from `first` to the end (none when first is past it).
    CString Mid(int first) const;

    // Writable storage of GetLength() + 1 bytes, valid until the text next changes.
    char* GetBuffer();
    // Makes the text `length` bytes long (their values unset) and gives its writable storage.
    char* GetBufferSetLength(int length);

    friend CString operator+(const CString& left, const CString& right);
    friend CString operator+(const CString& left, const char* right);
    friend bool operator==(const CString& left, const char* right);
    friend bool operator==(const CString& left, const CString& right);

private:
    void Append(const char* text, int length);

    char* m_data = nullptr;
    int m_length = 0;
};

// An ASCII capital's small letter, any other byte as it is: names compare without case so, as
// the file system compares them, whatever the code page's own letters.
inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

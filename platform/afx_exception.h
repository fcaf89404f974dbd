#pragma once

// Exceptions of the framework layer. They are thrown by value and caught by reference.
class CException {
public:
    virtual ~CException() = default;
};

// Raised when memory for a framework object (a text, say) cannot be had.
class CMemoryException : public CException {};

// Raised by CFile when a write or a close fails; carries the system's error code.
class CFileException : public CException {
public:
    enum Cause { none, generic, diskFull, badSeek };

    CFileException(Cause cause, unsigned long osError) : m_cause(cause), m_lOsError(osError) {}

    Cause m_cause;
    unsigned long m_lOsError;
};

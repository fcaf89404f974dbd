#pragma once

// Exceptions of the framework layer. They are thrown by value and caught by reference.
class CException {
public:
    virtual ~CException() = default;
};

// Raised when memory for a framework object (a text, say) cannot be had.
class CMemoryException : public CException {};

// Raised by CFile when a write or a close fails. Nobody asks why, so it carries nothing.
class CFileException : public CException {};

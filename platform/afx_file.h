#pragma once

#include "afx_exception.h"
#include "path_limits.h"
#include "unique_handle.h"

// What CFile::GetStatus reports of a present name. The launcher asks only whether a name is
// present, so the record carries nothing.
struct CFileStatus {};

// A file opened by name; Write and Close throw CFileException on failure.
class CFile {
public:
    enum OpenFlags : unsigned {
        modeWrite = 0x0001,
        modeCreate = 0x1000,
        // With modeCreate: the file is made as new, and only when one of that name exists is
        // that one emptied instead. The system then has no old file to truncate.
        modeCreateNew = 0x20000,
    };

    // True when `name` (relative to the current directory) names a present file or folder.
    // A name or full path of kMaxPath characters or more, a volume that gives no
    // information, or a search that finds nothing, all count as absent.
    static bool GetStatus(const char* name, CFileStatus& status);

    // Opens `name` within the same limits as GetStatus. With modeCreate | modeWrite the file is
    // created, or emptied when it exists, for writing with no sharing.
    bool Open(const char* name, unsigned flags);

    // Writes all `count` bytes in one call; a failure or a short write throws.
    void Write(const void* data, unsigned long count);

    // Closes the file; the handle is given up even when closing fails, which throws.
    void Close();

private:
    UniqueFile m_file;
};

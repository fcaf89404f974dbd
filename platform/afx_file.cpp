#include "afx_file.h"

#include <string.h>

#include "afx_string.h"
#include "os_file.h"

// The root ("X:\") of the volume that last answered; empty before any did. Kept for the
// process, and declared in no header: only the host tests, whose cases share one process,
// empty it, once before each case (tests/host/launcher_fixture.h).
char g_answeredVolume[4] = "";

namespace {

// Asking a volume about itself is a query of the device (under Wine seven of them cost a run
// about 5 ms), and a run asks about the same volume, the temporary folder's, for every file:
// the volume that answered last is taken to answer for the rest of the process. One that did
// not is asked again each time, since it may have come back.
bool VolumeAnswers(const char* root) {
    const char* answered = g_answeredVolume;
    if (LowerAscii(root[0]) == LowerAscii(answered[0]) && root[1] == answered[1] && root[2] == answered[2]) return true;
    if (!QueryVolume(root)) return false;
    memcpy(g_answeredVolume, root, sizeof g_answeredVolume);
    return true;
}

// The limits that every file operation keeps: the name and its full path shorter than
// MAX_PATH, and a volume that answers (unless the path is a network path in UNC form).
bool FullPathWithinLimits(const char* name) {
    if (strlen(name) >= static_cast<size_t>(kMaxPath)) return false;
    char fullPath[kMaxPath];
    const unsigned long length = GetFullPath(name, fullPath, kMaxPath);
    if (length == 0 || length >= static_cast<unsigned long>(kMaxPath)) return false;
    if (fullPath[0] == '\\' && fullPath[1] == '\\') return true;
    if (length < 3) return false;
    const char root[4] = {fullPath[0], fullPath[1], fullPath[2], '\0'};  // "X:\"
    return VolumeAnswers(root);
}

}  // namespace

bool CFile::GetStatus(const char* name, CFileStatus& /*status*/) {
    return FullPathWithinLimits(name) && SearchFinds(name);
}

bool CFile::Open(const char* name, unsigned flags) {
    m_file.reset();
    if (!FullPathWithinLimits(name)) return false;
    if (flags & modeCreateNew) {
        bool exists = false;
        m_file = CreateNewFileHandle(name, exists);
        if (m_file.is_valid() || !exists) return m_file.is_valid();
    }
    m_file = OpenFileHandle(name, (flags & modeWrite) != 0, (flags & modeCreate) != 0);
    return m_file.is_valid();
}

void CFile::Write(const void* data, unsigned long count) {
    if (count == 0) return;
    unsigned long written = 0;
    if (!WriteOnce(m_file, data, count, written) || written != count) throw CFileException();
}

void CFile::Close() {
    if (!m_file.is_valid()) return;
    if (!CloseOsHandle(m_file.release())) throw CFileException();
}

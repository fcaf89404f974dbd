#include "language_name.h"

#include <string.h>

#include "code_page.h"
#include "packaged_files.h"
#include "path_limits.h"
#include "work_folder.h"

namespace {

// The shortest work folder is a UUID in a drive's root (C:\ + 36 + \), which leaves a name
// 219 bytes within kMaxPath, its NUL included: a longer name could be written in no work
// folder at all. The figure is spelt out as a literal for the message, and checked.
#define LAUNCHER_MAX_NAME_BYTES 219
const size_t kMaxNameBytes = LAUNCHER_MAX_NAME_BYTES;
static_assert(kMaxNameBytes == kMaxPath - 1 - (sizeof("C:\\") - 1) - kUuidTextLength - 1,
              "the name's limit follows from the shortest work folder");
#define LAUNCHER_TEXT(x) #x
#define LAUNCHER_NUMBER_TEXT(x) LAUNCHER_TEXT(x)

bool SameIgnoringCase(const char* a, size_t length, const char* b) {
    if (strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 name devices in every folder,
// whatever follows their first dot, and with blanks before it; so do COM and LPT with a
// superscript one, two or three, whatever bytes the code page gives those (if any).
bool IsDeviceName(const char* name) {
    size_t length = strcspn(name, ".");
    while (length > 0 && name[length - 1] == ' ') --length;
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : kDevices) {
        if (SameIgnoringCase(name, length, device)) return true;
    }
    if (length < 4 || !(SameIgnoringCase(name, 3, "com") || SameIgnoringCase(name, 3, "lpt"))) return false;
    if (length == 4 && name[3] >= '0' && name[3] <= '9') return true;
    return IsSuperscriptDigit(name + 3, static_cast<int>(length - 3));
}

bool IsForbidden(unsigned char byte) {
    return byte < 0x20 || strchr("\\/:*?\"<>|", byte) != nullptr;
}

}  // namespace

const char* LanguageNameProblem(const char* name) {
    const size_t length = strlen(name);
    if (length == 0) return "is empty";
    if (length > kMaxNameBytes) return "takes more than " LAUNCHER_NUMBER_TEXT(LAUNCHER_MAX_NAME_BYTES) " bytes";
    int step = 1;  // of the last character: a single byte or a double-byte one
    for (int i = 0; i < static_cast<int>(length); i += step) {
        step = CharacterBytes(name, i, static_cast<int>(length));
        if (step == 1 && IsForbidden(static_cast<unsigned char>(name[i]))) {
            return "holds a character that a file name cannot hold (\\ / : * ? \" < > | or a control character)";
        }
    }
    const bool lastIsSingle = step == 1;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return "is . or ..";
    if (lastIsSingle && (name[length - 1] == '.' || name[length - 1] == ' ')) return "ends with a dot or a blank";
    if (IsDeviceName(name)) return "is a reserved device name";
    for (const PackagedFile& file : kPackagedFiles) {
        if (file.name && SameIgnoringCase(name, length, file.name)) return "is the name of another packaged file";
    }
    return nullptr;
}

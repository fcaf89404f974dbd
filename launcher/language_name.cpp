#include "language_name.h"

#include <string.h>

#include "code_page.h"
#include "packaged_files.h"

namespace {

// The longest file name a volume takes.
const size_t kMaxNameBytes = 255;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, size_t length, const char* b) {
    if (strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices in every folder, whatever follows their
// first dot, and with blanks before it.
bool IsDeviceName(const char* name) {
    size_t length = strcspn(name, ".");
    while (length > 0 && name[length - 1] == ' ') --length;
    static const char* const kDevices[] = {"con", "prn", "aux", "nul"};
    for (const char* device : kDevices) {
        if (SameIgnoringCase(name, length, device)) return true;
    }
    if (length != 4 || name[3] < '1' || name[3] > '9') return false;
    return SameIgnoringCase(name, 3, "com") || SameIgnoringCase(name, 3, "lpt");
}

bool IsForbidden(unsigned char byte) {
    return byte < 0x20 || strchr("\\/:*?\"<>|", byte) != nullptr;
}

}  // namespace

const char* LanguageNameProblem(const char* name) {
    const size_t length = strlen(name);
    if (length == 0) return "is empty";
    if (length > kMaxNameBytes) return "takes more than 255 bytes";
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

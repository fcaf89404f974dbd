#include "code_page.h"

#include <mbctype.h>

bool IsLeadByte(unsigned char byte) {
    // The start-up set the run-time library's multibyte code page to the ANSI code page.
    return _ismbblead(byte) != 0;
}

// Applies the launcher's own language-name rule at configure time, so that a build never
// carries a name that every run would refuse. Built for the build machine from the same rule
// that the launcher runs.
//
// Usage: check_language_name <name> <lead bytes> [<superscript digit>...], all as hexadecimal
// bytes: the name in the target code page; the lead bytes of that code page, possibly none;
// the characters one, two and three in superscript as that code page writes them, those it
// holds. Prints the rule the name breaks and exits 1, or exits 0.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "code_page.h"
#include "language_name.h"

namespace {

std::set<unsigned char> g_leadBytes;
std::set<std::string> g_superscriptDigits;

std::string FromHex(const char* hex) {
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        bytes += static_cast<char>(strtoul(pair, nullptr, 16));
    }
    return bytes;
}

}  // namespace

bool IsLeadByte(unsigned char byte) {
    return g_leadBytes.count(byte) != 0;
}

bool IsSuperscriptDigit(const char* text, int bytes) {
    return g_superscriptDigits.count(std::string(text, bytes)) != 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: check_language_name <name as hex> <lead bytes as hex> [<superscript digit as hex>...]\n");
        return 2;
    }
    const std::string name = FromHex(argv[1]);
    for (unsigned char byte : FromHex(argv[2])) g_leadBytes.insert(byte);
    for (int i = 3; i < argc; ++i) g_superscriptDigits.insert(FromHex(argv[i]));
    if (name.find('\0') != std::string::npos) {
        printf("holds a NUL\n");
        return 1;
    }
    const char* problem = LanguageNameProblem(name.c_str());
    if (!problem) return 0;
    printf("%s\n", problem);
    return 1;
}

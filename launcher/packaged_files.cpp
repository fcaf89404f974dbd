#include "packaged_files.h"

#include "payload_ids.h"

// The names, and the messages built from them at compile time.
#define MAIN_PROGRAM_NAME "Quorvane.exe"
#define SSLEAY_NAME "ssleay32.dll"
#define LIBEAY_NAME "libeay32.dll"
#define EXTRACT_FAILED "Failed to extract "

const char kMainProgramName[] = MAIN_PROGRAM_NAME;
const char kStartFailedMessage[] = "Failed to start " MAIN_PROGRAM_NAME;
const char kDamagedMessage[] = "The launcher is damaged. Please download it again.";
// The same text as the first file's message, and kept once in the executable.
const char* const kNoWorkFolderMessage = EXTRACT_FAILED SSLEAY_NAME;

const PackagedFile kPackagedFiles[kPackagedFileCount] = {
    {IDR_SSLEAY, SSLEAY_NAME, EXTRACT_FAILED SSLEAY_NAME, true},
    {IDR_LIBEAY, LIBEAY_NAME, EXTRACT_FAILED LIBEAY_NAME, true},
    // Always written afresh, so that a stale or planted copy is never started.
    {IDR_MAIN_PROGRAM, kMainProgramName, EXTRACT_FAILED MAIN_PROGRAM_NAME, false},
    // The message names no language file, whatever its name is.
    {IDR_LANGUAGE_FILE, nullptr, EXTRACT_FAILED "language.ini", true},
};

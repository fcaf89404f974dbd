#include "packaged_files.h"

#include "payload_ids.h"

const char kMainProgramName[] = "Quorvane.exe";
const char kStartFailedMessage[] = "Failed to start Quorvane.exe";

const PackagedFile kPackagedFiles[kPackagedFileCount] = {
    {IDR_SSLEAY, "ssleay32.dll", "Failed to extract ssleay32.dll", true},
    {IDR_LIBEAY, "libeay32.dll", "Failed to extract libeay32.dll", true},
    // Always written afresh, so that a stale or planted copy is never started.
    {IDR_MAIN_PROGRAM, kMainProgramName, "Failed to extract Quorvane.exe", false},
    // The message names no language file, whatever its name is.
    {IDR_LANGUAGE_FILE, nullptr, "Failed to extract language.ini", true},
};

#pragma once

// The ways making the work folder can fail, shared by the work folder's own tests and by the
// run's, which must end at once on every one of them.

#include <ostream>
#include <string>

#include "scripted_platform.h"
#include "work_folder.h"

// The current directory that a failed attempt leaves behind.
enum class LeftIn { Start, Temp };

struct WorkFolderFault {
    const char* label;
    void (*script)(scripted::State&);
    LeftIn leftIn;
    bool removesItsFolder;  // the new folder was made but could not be entered, and goes again
    bool tempRead;          // the temporary folder's path was had
};
inline void PrintTo(const WorkFolderFault& row, std::ostream* out) { *out << row.label; }

const char kTempFolder[] = "C:\\Users\\u\\Temp";
const char kWorkFolder[] = "C:\\Users\\u\\Temp\\0f8fad5b-d9cb-469f-a165-70867728950e";

// The run's work folder as MakeWorkFolder gives it on success.
inline WorkFolder TheWorkFolder() {
    return WorkFolder{"C:\\Users\\u\\Temp\\", kWorkFolder};
}

const WorkFolderFault kWorkFolderFaults[] = {
    {"UuidGenerationFails", [](scripted::State& os) { os.uuidGenerationFails = true; }, LeftIn::Start, false, false},
    {"UuidTextFails", [](scripted::State& os) { os.uuidTextFails = true; }, LeftIn::Start, false, false},
    {"TempPathUnavailable", [](scripted::State& os) { os.tempPathUnavailable = true; }, LeftIn::Start, false, false},
    {"TempFolderCannotBeEntered", [](scripted::State& os) { os.setCurrentFolderFails.insert(kTempFolder); },
     LeftIn::Start, false, true},
    {"FolderCannotBeCreated", [](scripted::State& os) { os.createFolderFails = true; }, LeftIn::Temp, false, true},
    // A folder of the generated name is there already, so creating it fails like on Windows.
    {"FolderOfThatNameExists", [](scripted::State& os) { os.AddFile(std::string(kWorkFolder) + "\\old", "x"); },
     LeftIn::Temp, false, true},
    {"NewFolderCannotBeEntered", [](scripted::State& os) { os.setCurrentFolderFails.insert(kWorkFolder); },
     LeftIn::Temp, true, true},
};

#pragma once

#include "afx_app.h"

// The launcher's application object: its start-up hook performs the whole run.
class LauncherApp : public CWinApp {
public:
    LauncherApp() : CWinApp(nullptr) {}

    // Runs the launch sequence and gives false, so that the process ends at once with status 0.
    bool InitInstance() override;
};

extern LauncherApp theLauncherApp;

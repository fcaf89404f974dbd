#include "launcher_app.h"

#include "launch_sequence.h"

LauncherApp theLauncherApp;

bool LauncherApp::InitInstance() {
    CWinApp::InitInstance();
    RunLaunchSequence();
    return false;
}

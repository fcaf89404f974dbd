#include "afx_app.h"

#include "executable_path.h"
#include "message_box.h"

namespace {

CWinApp* g_app = nullptr;
void* g_resourceModule = nullptr;

}  // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitApplication() {
    return true;
}

// Unlike the framework it stands in for, this one looks for no language resource library
// beside the executable: a launcher often lies in a downloads folder, where anybody can drop a
// library whose resources would then be taken for the launcher's own (its packaged program
// included). The resource module stays the executable.
bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::ExitInstance() {
    return 0;  // no message was ever fetched, so there is no quit code to give back
}

int CWinApp::DoMessageBox(const char* text, unsigned type, unsigned /*helpId*/) {
    if ((type & kMessageBoxIconMask) == 0) type |= kMessageBoxIconExclamation;
    return ShowMessageBox(text, m_pszAppName, type);
}

CWinApp* AfxGetApp() {
    return g_app;
}

void* AfxGetResourceHandle() {
    return g_resourceModule;
}

void AfxSetResourceHandle(void* module) {
    g_resourceModule = module;
}

int AfxMessageBox(const char* text, unsigned type, unsigned helpId) {
    CWinApp* app = AfxGetApp();
    return app ? app->DoMessageBox(text, type, helpId) : 0;
}

void AfxWinInit(CWinApp& app, void* instance) {
    app.m_hInstance = instance;
    AfxSetResourceHandle(instance);
    TakeExecutablePath();
    if (!app.m_pszAppName) app.m_pszAppName = ExecutableTitle();
}

int AfxWinMain(void* instance) {
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    try {
        AfxWinInit(*app, instance);
        if (app->InitApplication()) {
            // This framework has no message loop: applications do their work in InitInstance.
            app->InitInstance();
        }
        return app->ExitInstance();
    } catch (...) {
        // Only the framework throws (memory exhausted, say); end quietly like any other run.
        return 0;
    }
}

#include "afx_app.h"

namespace {

CWinApp* g_app = nullptr;
void* g_resourceModule = nullptr;

}  // namespace

CWinApp::CWinApp(const char* appName) : m_appName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitApplication() {
    return true;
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

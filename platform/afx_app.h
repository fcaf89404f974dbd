#pragma once

#include "afx_string.h"

// The application object. Constructing one registers it as the current application; the
// entry point then runs InitApplication and InitInstance once. An application that does its
// work in InitInstance gives false there, and the process ends with ExitInstance's status.
class CWinApp {
public:
    // The name is derived from the executable's file name when `appName` is null; a given one
    // must outlive the application.
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitApplication();
    // The start-up hook; the base does nothing and gives true.
    virtual bool InitInstance();
    // Gives the exit status.
    virtual int ExitInstance();
    // Shows a message box with the application name as its caption; an exclamation mark when
    // `type` names no icon.
    virtual int DoMessageBox(const char* text, unsigned type, unsigned helpId);

    void* m_hInstance = nullptr;
    // The caption of message boxes: wide, so that it is the file's own name whatever the code
    // page holds.
    const wchar_t* m_pszAppName = nullptr;
};

// The application object registered by its constructor, or null.
CWinApp* AfxGetApp();

// The module that resources are read from.
void* AfxGetResourceHandle();
void AfxSetResourceHandle(void* module);

// Shows `text` through the application's DoMessageBox; an OK button when `type` is 0.
int AfxMessageBox(const char* text, unsigned type = 0, unsigned helpId = 0);

// Takes the instance, the resource module and the executable's path, and derives the
// application name. The application runs even when the path cannot be had whole and exactly
// (its folder is then empty), so that it can say so.
void AfxWinInit(CWinApp& app, void* instance);

// The framework's part of the entry point: start-up, InitApplication, InitInstance and
// ExitInstance of the registered application. Gives the process's exit status; a framework
// exception that nothing caught ends it quietly with 0.
int AfxWinMain(void* instance);

#pragma once

#include <windows.h>

#include <string>

// A fresh folder in the temporary folder, made current for one test and removed after it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

    static void WriteFile(const std::string& name, const std::string& bytes);
    static std::string ReadFile(const std::string& name);
    static bool Exists(const std::string& name);

private:
    std::string m_previous;
    std::string m_path;
};

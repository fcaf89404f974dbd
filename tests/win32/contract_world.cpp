#include <gtest/gtest.h>
#include <windows.h>

#include "platform_contract.h"
#include "scratch_folder.h"

namespace {

// Real files in a scratch folder. A program is a copy of the system's command interpreter.
class Win32World : public ContractWorld {
public:
    std::string Root() const override { return m_scratch.path(); }

    void PutProgram(const std::string& name, bool valid) override {
        if (!valid) {
            ScratchFolder::WriteFile(name, "This file is no program.");
            return;
        }
        char system[MAX_PATH];
        ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
        ASSERT_TRUE(CopyFileA((std::string(system) + "\\cmd.exe").c_str(), name.c_str(), /*bFailIfExists=*/TRUE))
            << name;
    }

    void MakeReadOnly(const std::string& name) override {
        ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY)) << name;
    }

private:
    ScratchFolder m_scratch;
};

}  // namespace

std::unique_ptr<ContractWorld> MakeContractWorld() {
    return std::unique_ptr<ContractWorld>(new Win32World);
}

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

    // A second process, the holder, started in the system folder so that it holds nothing else.
    void HoldElsewhere(const std::string& name, Hold how) override {
        ASSERT_EQ(m_holder.hProcess, nullptr) << "one holder at a time";
        char full[MAX_PATH], system[MAX_PATH];
        ASSERT_NE(GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr), 0u) << name;
        ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        m_ready = CreateEventA(&inherited, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr);
        m_letGo = CreateEventA(&inherited, /*bManualReset=*/TRUE, /*bInitialState=*/FALSE, nullptr);
        std::string commandLine = std::string("contract_holder ") + std::to_string(reinterpret_cast<UINT_PTR>(m_ready)) +
                                  " " + std::to_string(reinterpret_cast<UINT_PTR>(m_letGo)) +
                                  (how == Hold::SharingNothing ? " nothing \"" : " current \"") + full + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessA(CONTRACT_HOLDER_PATH, &commandLine[0], nullptr, nullptr,
                                   /*bInheritHandles=*/TRUE,  // the two events
                                   0, nullptr, /*lpCurrentDirectory=*/system, &startup, &m_holder));
        const HANDLE either[] = {m_ready, m_holder.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, either, /*bWaitAll=*/FALSE, 10000), WAIT_OBJECT_0)
            << "the holder did not hold " << full;
    }

    void LetGo() override {
        if (!m_holder.hProcess) return;
        SetEvent(m_letGo);
        EXPECT_EQ(WaitForSingleObject(m_holder.hProcess, 10000), WAIT_OBJECT_0) << "the holder did not end";
        for (HANDLE handle : {m_holder.hProcess, m_holder.hThread, m_ready, m_letGo}) CloseHandle(handle);
        m_holder = PROCESS_INFORMATION();
    }

    // The holder lets go before the scratch folder goes.
    ~Win32World() override { LetGo(); }

private:
    ScratchFolder m_scratch;
    PROCESS_INFORMATION m_holder = {};
    HANDLE m_ready = nullptr;
    HANDLE m_letGo = nullptr;
};

}  // namespace

std::unique_ptr<ContractWorld> MakeContractWorld() {
    return std::unique_ptr<ContractWorld>(new Win32World);
}

#include "platform_contract.h"
#include "scripted_platform.h"

namespace {

// A fresh scripted machine, attached for the case's length. Any file starts as a program but
// the ones it is told are none.
class ScriptedWorld : public ContractWorld {
public:
    ScriptedWorld() {
        m_state.AddFolder(kRoot);
        m_state.current = kRoot;
        scripted::Attach(&m_state);
    }
    ~ScriptedWorld() override { scripted::Attach(nullptr); }

    std::string Root() const override { return kRoot; }

    void PutProgram(const std::string& name, bool valid) override {
        m_state.AddFile(name, valid ? "MZ program" : "This file is no program.");
        if (!valid) m_state.noPrograms.insert(m_state.Resolve(name));
    }

    void MakeReadOnly(const std::string& name) override { m_state.nodes.at(m_state.Resolve(name)).readOnly = true; }

    void HoldElsewhere(const std::string& name, Hold how) override {
        m_state.HoldElsewhere(name, how == Hold::SharingNothing ? scripted::Sharing::Nothing
                                                                : scripted::Sharing::ReadAndWrite);
    }

    void LetGo() override { m_state.held.clear(); }

private:
    // As long as a scratch folder under the Win32 tests' temporary folder.
    static constexpr const char* kRoot = "C:\\Users\\u\\Temp\\platform-test-0f8fad5b-d9cb-469f-a165-70867728950e";
    scripted::State m_state;
};

}  // namespace

std::unique_ptr<ContractWorld> MakeContractWorld() {
    return std::unique_ptr<ContractWorld>(new ScriptedWorld);
}

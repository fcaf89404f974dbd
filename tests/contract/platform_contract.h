#pragma once

// The platform's behaviours as one table of cases (platform_contract.cpp), run by the host
// tests against the scripted platform and by the Win32 tests against the real calls. A case
// sets up its state through the platform calls themselves where they can; what they cannot
// make, each side makes through this small world.

#include <memory>
#include <string>

class ContractWorld {
public:
    virtual ~ContractWorld() = default;

    // A fresh empty folder, the current directory: its full path, without a trailing backslash.
    virtual std::string Root() const = 0;

    // Puts a file at `name` (relative to the current directory) that the system starts as a
    // program, one that ends at once given "/c exit 0", when `valid`; else one that is no program.
    virtual void PutProgram(const std::string& name, bool valid) = 0;

    // Sets the read-only attribute of the file at `name`.
    virtual void MakeReadOnly(const std::string& name) = 0;

    // Another process holds the file or folder at `name` (relative to the current directory)
    // open until LetGo: sharing nothing, or, a folder, as its current directory.
    enum class Hold { SharingNothing, AsCurrentDirectory };
    virtual void HoldElsewhere(const std::string& name, Hold how) = 0;
    virtual void LetGo() = 0;
};

// The world of the side that runs the table, made afresh for each case.
std::unique_ptr<ContractWorld> MakeContractWorld();

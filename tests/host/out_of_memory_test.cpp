#include <stddef.h>

#include <string>

#include "afx_app.h"
#include "launcher_app.h"
#include "launcher_fixture.h"
#include "work_folder_faults.h"

// The framework's and the launcher's own allocations (linked with --wrap=malloc, see
// CMakeLists.txt): each takes one of the allocations left, and none is had once none are left.
// Negative: memory never runs out. The scripted platform's and the tests' allocations go through
// the C++ library, which is not wrapped.
static long g_allocationsLeft = -1;

extern "C" void* __real_malloc(size_t bytes);
extern "C" void* __wrap_malloc(size_t bytes) {
    if (g_allocationsLeft == 0) return nullptr;
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    return __real_malloc(bytes);
}

namespace {

class OutOfMemoryTest : public LauncherTest {
protected:
    void TearDown() override {
        g_allocationsLeft = -1;
        theLauncherApp.m_pszAppName = nullptr;
        LauncherTest::TearDown();
    }
};

// Memory may run out at any allocation of a run. Whichever it is, the run ends there with status
// 0 and no crash: every handle it had open is closed as the exception unwinds, and it shows no
// box. Only the first allocation, the buffer for the launcher's own path, is seen by the step
// that reads the path, which says what it says of any path it cannot read. What the run made
// is left to a later run's sweep.
TEST_F(OutOfMemoryTest, EndsTheRunQuietlyWithStatusZeroWhereverItRunsOut) {
    // How many allocations a whole run makes.
    const long plenty = 1000000;
    g_allocationsLeft = plenty;
    ASSERT_EQ(AfxWinMain(nullptr), 0);
    const long made = plenty - g_allocationsLeft;
    ASSERT_GT(made, 10) << "the framework's allocations are not wrapped";
    ASSERT_EQ(os.startedProgram, kWorkFolder + std::string("\\Quorvane.exe"));
    for (long allowed = 0; allowed < made; ++allowed) {
        SCOPED_TRACE(allowed);
        scripted::State machine;
        scripted::Attach(&machine);
        payload.Serve(&machine);
        g_answeredVolume[0] = '\0';
        theLauncherApp.m_pszAppName = nullptr;
        g_allocationsLeft = allowed;

        EXPECT_EQ(AfxWinMain(nullptr), 0);

        g_allocationsLeft = -1;
        EXPECT_EQ(machine.boxes.size(), allowed == 0 ? 1u : 0u);
        if (allowed == 0 && !machine.boxes.empty()) {
            EXPECT_EQ(machine.boxes[0].text, PINNED_MESSAGE_START_FAILED);
        }
        EXPECT_TRUE(machine.openFiles.empty());
        // Every store entry found is released, the one in use when memory ran out too.
        for (const auto& found : machine.finds) {
            auto released = machine.releases.find(found.first);
            EXPECT_EQ(released == machine.releases.end() ? 0 : released->second, found.second)
                << "entry " << found.first;
        }
    }
    scripted::Attach(&os);
    payload.Serve(&os);
}

}  // namespace

// The launcher's process entry point, in place of the C run-time library's start-up code.
//
// That code prepares what a console program needs (arguments, environment, locale, handlers for
// floating-point faults) and pulls in a good part of the executable's size. The launcher needs
// none of it: the run-time DLL initialises itself, and what remains is to run the static
// constructors (which register the exception tables and construct the application object),
// call WinMain, and leave through exit() so that the static destructors run.
//
// Auto-imported data would need the run-time library's pseudo-relocation pass; the launcher has
// none, and if code ever needed it, linking would fail on the missing relocator rather than
// misbehave at run time.
#include <stdlib.h>
#include <windows.h>

extern "C" void __main();

// The run-time DLL exports atexit only as data; the start-up code we leave out normally
// provides the function. Handlers go on the DLL's own list, which exit() runs.
extern "C" int atexit(void (*handler)()) {
    return _onexit(reinterpret_cast<_onexit_t>(handler)) ? 0 : -1;
}

// The run-time library keeps each thread's exception state in thread-local storage, which
// brings an emulation of it into the executable (about 1.7 KiB of code and tables). The
// launcher has one thread, so one state serves: these are the C++ ABI's own entry points to it.
namespace __cxxabiv1 {
struct __cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept {
    static __cxa_eh_globals globals;
    return &globals;
}
extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept {
    return __cxa_get_globals();
}
}  // namespace __cxxabiv1

extern "C" void __stdcall LauncherStartup() {
    __main();
    exit(WinMain(::GetModuleHandleA(nullptr), /*hPrevInstance=*/nullptr, ::GetCommandLineA(), SW_SHOWDEFAULT));
}

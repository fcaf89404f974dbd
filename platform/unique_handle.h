#pragma once

// Closes a handle of any kind (CloseHandle on Windows); false when the system reports a failure.
bool CloseOsHandle(void* handle);

// Move-only owner of one system handle. Traits gives the kind's empty value, so an owner
// never closes a handle that was never opened, and the call that closes it.
template <class Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(void* handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    void* get() const { return m_handle; }
    bool is_valid() const { return m_handle != Traits::Empty(); }

    // Closes the owned handle, if any, and takes `handle` in its place.
    void reset(void* handle = Traits::Empty()) {
        if (is_valid()) Traits::Close(m_handle);
        m_handle = handle;
    }

    // Gives up ownership without closing.
    void* release() {
        void* handle = m_handle;
        m_handle = Traits::Empty();
        return handle;
    }

private:
    void* m_handle = Traits::Empty();
};

// Handles of the system's objects: files, processes, threads, access tokens.
struct KernelHandleTraits {
    static bool Close(void* handle) { return CloseOsHandle(handle); }
};

// File handles are empty at INVALID_HANDLE_VALUE.
struct FileHandleTraits : KernelHandleTraits {
    static void* Empty() { return reinterpret_cast<void*>(static_cast<long long>(-1)); }
};

// Process, thread and token handles are empty at null. Each kind has traits of its own, so
// that an owner of one kind never takes a handle of another.
struct ProcessHandleTraits : KernelHandleTraits {
    static void* Empty() { return nullptr; }
};
struct ThreadHandleTraits : KernelHandleTraits {
    static void* Empty() { return nullptr; }
};
struct TokenHandleTraits : KernelHandleTraits {
    static void* Empty() { return nullptr; }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueProcess = UniqueHandle<ProcessHandleTraits>;
using UniqueThread = UniqueHandle<ThreadHandleTraits>;
using UniqueToken = UniqueHandle<TokenHandleTraits>;

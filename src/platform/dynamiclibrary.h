#pragma once

#include <dlfcn.h>

namespace kesu {

// A shared library opened when first needed instead of linked: what a library
// and its own dependencies cost every launch is paid by the first use. Never
// closed, so the functions bound from it stay valid for the process.
class DynamicLibrary
{
public:
    explicit DynamicLibrary(const char *soname)
        : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
    }

    // Points `function` at the library's function of that name.
    template <typename Function> void bind(Function *&function, const char *name)
    {
        function = m_handle ? reinterpret_cast<Function *>(::dlsym(m_handle, name)) : nullptr;
        m_complete = m_complete && function;
    }

    // Whether the library opened and every bind found its function.
    bool complete() const { return m_handle && m_complete; }

private:
    void *m_handle;
    bool m_complete = true;
};

} // namespace kesu

#pragma once

#include <QString>

#include <dlfcn.h>

namespace kesu {

// A shared library opened when first needed instead of linked: what a library
// and its own dependencies cost every launch is paid by the first use. Never
// closed, so the functions bound from it stay valid for the process.
class DynamicLibrary
{
public:
    explicit DynamicLibrary(const char *soname)
        : m_soname(QString::fromUtf8(soname))
        , m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            m_error = QStringLiteral("%1 could not be opened: %2").arg(m_soname, QString::fromLocal8Bit(::dlerror()));
    }

    // Points `function` at the library's function of that name.
    template <typename Function> void bind(Function *&function, const char *name)
    {
        function = m_handle ? reinterpret_cast<Function *>(::dlsym(m_handle, name)) : nullptr;
        if (!function && m_error.isEmpty())
            m_error = QStringLiteral("%1 has no function %2").arg(m_soname, QString::fromUtf8(name));
    }

    // Whether the library opened and every bind found its function.
    bool complete() const { return m_error.isEmpty(); }

    // Why the library is not complete, naming it: the first failure.
    QString error() const { return m_error; }

private:
    QString m_soname;
    void *m_handle;
    QString m_error;
};

} // namespace kesu

#include "bench/app/RootReads.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/namespace/ShellNamespace.h"
#include "shell/ShellGlobals.h"

#include <QFileInfo>

namespace bench {
namespace {

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The folder as the namespace names it: absolute, links resolved.
QByteArray canonical(const QByteArray& folder)
{
    const QString resolved = QFileInfo(QFile::decodeName(folder)).canonicalFilePath();
    return withoutTrailingSlash(resolved.isEmpty() ? folder : QFile::encodeName(resolved));
}

// What the registry itself observes with (see ChangeRegistry's constructor).
platform::ShellNamespace::EnumerationObserver registryObserver(platform::ChangeRegistry* registry)
{
    if (!registry)
        return {};
    return [registry](const QByteArray& path) { registry->folderEnumerated(path); };
}

} // namespace

RootReads::RootReads(const ShellEngine& engine, const QByteArray& folder)
    : m_engine(engine)
{
    const auto& ns = engine.shellNamespace();
    if (!ns)
        return;
    // Made now, so that it does not take the observer over later.
    platform::ChangeRegistry* registry = engine.changeRegistry();
    ns->setEnumerationObserver([count = m_count, folder = canonical(folder), forward = registryObserver(registry)](
                                   const QByteArray& path) {
        if (withoutTrailingSlash(path) == folder)
            ++*count;
        if (forward)
            forward(path);
    });
}

RootReads::~RootReads()
{
    if (const auto& ns = m_engine.shellNamespace())
        ns->setEnumerationObserver(registryObserver(m_engine.changeRegistry()));
}

} // namespace bench

/*
 * Forwards registrations and announcements to the change registry of the current engine, looked up
 * anew at each of these calls. Without a registry a registration yields 0 and the others do
 * nothing. String paths are encoded to file names first, while raw bytes pass through unchanged.
 */
#include "shell/ShellChangeNotify.h"

#include "platform/changes/ChangeRegistry.h"

#include <QFile>

namespace {

platform::ChangeRegistry* registry()
{
    const ShellEngine* engine = ShellEngine::current();
    return engine ? engine->changeRegistry() : nullptr;
}

} // namespace

bool ChangeNotifyAvailable()
{
    // Asks only whether the namespace started; the registry may still be unmade, and this call
    // does not make it.
    const ShellEngine* engine = ShellEngine::current();
    return engine && engine->started();
}

unsigned long SHChangeNotifyRegister(PCItemIDList Pidl, bool Recursive, long EventMask, ShellChangeListener Listener)
{
    platform::ChangeRegistry* changes = registry();
    return changes ? changes->registerFor(Pidl, Recursive, EventMask, std::move(Listener)) : 0;
}

void SHChangeNotifyDeregister(unsigned long Registration)
{
    if (platform::ChangeRegistry* changes = registry())
        changes->deregister(Registration);
}

void SHChangeNotify(long Event, PCItemIDList IDList1, PCItemIDList IDList2)
{
    if (platform::ChangeRegistry* changes = registry())
        changes->post(Event, IDList1, IDList2);
}

void SHChangeNotifyPaths(long Event, const QString& Path1, const QString& Path2)
{
    if (platform::ChangeRegistry* changes = registry())
        changes->postPaths(Event, QFile::encodeName(Path1), Path2.isEmpty() ? QByteArray() : QFile::encodeName(Path2));
}

void SHChangeNotifyRawPaths(long Event, const QByteArray& Path1, const QByteArray& Path2)
{
    if (platform::ChangeRegistry* changes = registry())
        changes->postPaths(Event, Path1, Path2);
}

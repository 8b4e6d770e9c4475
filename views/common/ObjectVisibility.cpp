#include "views/common/ObjectVisibility.h"

#include "shell/ShellScout.h"

bool IsObjectVisible(TShellScout& Browser, TZibShellShowOptions Options)
{
    if (!(Options & ShowOption(soShowHidden)) && Browser.IsHidden())
        return false;
    // The special-folder kind costs a search; ask only when it can matter.
    if (!(Options & ShowOption(soShowNethood)) || !(Options & ShowOption(soShowRecycleBin))) {
        const TZibShellFolder kind = Browser.GetObjectSpecialFolder();
        if (!(Options & ShowOption(soShowNethood)) && (kind == SF_NETHOOD || kind == SF_NETWORK))
            return false;
        if (!(Options & ShowOption(soShowRecycleBin))) {
            if (kind == SF_BITBUCKET)
                return false;
            if (Browser.ObjectName().left(6).compare(QLatin1String("RECYCL"), Qt::CaseInsensitive) == 0
                && Browser.IsHidden())
                return false;
        }
    }
    return (Options & ShowOption(soShowFiles)) || Browser.IsFolder();
}

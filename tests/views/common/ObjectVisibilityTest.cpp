/*
 * Checks which shell objects IsObjectVisible() lets through under different show options. The
 * fixture's visible() walks a folder or the desktop with a scout and collects the names that pass.
 * The tests compare these names with a full list for a folder, and look for single entries on the
 * desktop.
 */
#include "views/common/ObjectVisibility.h"

#include "shell/ShellScout.h"
#include "tests/shell/EngineFixture.h"

namespace {

class Visibility : public EngineTest {
protected:
    // The objects of a folder that are visible under `options`, by name.
    QStringList visible(const QString& folder, TZibShellShowOptions options, bool desktop = false)
    {
        TShellScout scout;
        if (desktop)
            scout.SetSpecialFolder(SF_DESKTOP);
        else
            scout.SetFolder(folder);
        QStringList names;
        while (scout.NextObject()) {
            if (IsObjectVisible(scout, options))
                names << scout.GetDisplayName();
        }
        // Sorted so that the order of the walk does not matter; capitals sort before small
        // letters, which puts RECYCLER ahead of file.txt in the expected lists.
        names.sort();
        return names;
    }
};

TEST_F(Visibility, OptionsDecideWhatIsShown)
{
    // Two ways of being hidden are set up: a leading dot, and a name listed in the folder's
    // .hidden file. RECYCLER is listed there, so it goes away with the hidden items even while the
    // recycle bin option is on.
    world.tree.file(QStringLiteral("vol/sub/.hidden-file"));
    world.tree.folder(QStringLiteral("vol/sub/folder"));
    world.tree.folder(QStringLiteral("vol/sub/RECYCLER"));
    world.tree.file(QStringLiteral("vol/sub/.hidden"), "RECYCLER\n");
    const QString sub = path(QStringLiteral("vol/sub"));
    // Each later case takes one option away from this full set, so a difference in the result
    // comes from that option alone.
    const auto all = ShowOption(soShowHidden) | ShowOption(soShowFiles) | ShowOption(soShowNethood)
                   | ShowOption(soShowRecycleBin);
    struct Case {
        const char* name;
        TZibShellShowOptions options;
        QStringList expected;
    } cases[] = {
        {"everything", all, {".hidden", ".hidden-file", "RECYCLER", "file.txt", "folder"}},
        {"no hidden", TZibShellShowOptions(all & ~ShowOption(soShowHidden)), {"file.txt", "folder"}},
        {"folders only", TZibShellShowOptions(all & ~ShowOption(soShowFiles)), {"RECYCLER", "folder"}},
        {"no recycle bin, hidden shown", TZibShellShowOptions(all & ~ShowOption(soShowRecycleBin)),
         {".hidden", ".hidden-file", "file.txt", "folder"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(sub, c.options), c.expected) << c.name;
}

TEST_F(Visibility, NetworkAndTrashOnTheDesktop)
{
    const auto base = ShowOption(soShowFiles);
    // The folder is ignored when the desktop is asked for, hence the empty argument.
    const QStringList none = visible({}, base, true);
    EXPECT_FALSE(none.contains(QStringLiteral("Сеть")));
    EXPECT_FALSE(none.contains(QStringLiteral("Корзина")));
    EXPECT_TRUE(none.contains(QStringLiteral("Компьютер")));
    const QStringList both = visible({}, base | ShowOption(soShowNethood) | ShowOption(soShowRecycleBin), true);
    EXPECT_TRUE(both.contains(QStringLiteral("Сеть")));
    EXPECT_TRUE(both.contains(QStringLiteral("Корзина")));
}

} // namespace

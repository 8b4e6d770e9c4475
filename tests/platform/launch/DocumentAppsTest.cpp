// The administrator's list of applications that open documents.
#include "platform/launch/DocumentApps.h"
#include "platform/launch/OpenPath.h"
#include "tests/platform/launch/LaunchTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;
using namespace launchtest;

namespace {

// One row of the settings table. The table's last argument turns `name` into the test's name, so
// it must be unique and hold letters, digits or underscores. `allowed` and `refused` are samples
// to ask about, not the parsed list; an empty one checks nothing.
struct SettingCase {
    const char* name;
    QString value;
    bool restricted;
    QStringList allowed;
    QStringList refused;
};

class DocumentAppsSetting : public ::testing::TestWithParam<SettingCase> { };

// Parses the raw setting and then asks about ids one at a time, so a row pins down the answers and
// not how the list is stored.
TEST_P(DocumentAppsSetting, IsReadAsTheAdministratorWroteIt)
{
    const SettingCase& c = GetParam();
    const DocumentApps apps = DocumentApps::fromSetting(c.value);
    // Kept apart from the ids: a list can be in force and yet hold no id, which differs from
    // having no list.
    EXPECT_EQ(apps.restricted(), c.restricted);
    for (const QString& id : c.allowed)
        EXPECT_TRUE(apps.allows(id)) << id.toStdString();
    for (const QString& id : c.refused)
        EXPECT_FALSE(apps.allows(id)) << id.toStdString();
}

// A blank value sets no limit, but ";;" is not blank: it restricts and names nobody. In "
// mousepad.desktop ; " the blanks around the id are dropped and the empty part after the separator
// adds nothing, leaving one id; the question itself is not trimmed, so " mousepad.desktop" is
// refused. A bare name or a path adds no id either, yet still leaves the list restricted.
INSTANTIATE_TEST_SUITE_P(Table, DocumentAppsSetting, ::testing::Values(
    SettingCase{"EmptyMeansAny", {}, false, {"eog.desktop", "anything.desktop"}, {}},
    SettingCase{"BlankMeansAny", "  \t", false, {"eog.desktop"}, {}},
    SettingCase{"TwoIds", "org.gnome.Evince.desktop;mousepad.desktop", true,
                {"org.gnome.Evince.desktop", "mousepad.desktop"}, {"eog.desktop", "evince.desktop"}},
    SettingCase{"BlanksAndTrailingSeparator", " mousepad.desktop ; ", true, {"mousepad.desktop"}, {" mousepad.desktop"}},
    SettingCase{"IdsAreCaseSensitive", "Mousepad.desktop", true, {"Mousepad.desktop"}, {"mousepad.desktop"}},
    SettingCase{"OnlySeparatorsAllowNone", ";;", true, {}, {"mousepad.desktop"}},
    SettingCase{"NamesWithoutDesktopAllowNone", "evince;/usr/share/applications/eog.desktop", true, {},
                {"evince", "eog.desktop", "evince.desktop"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What opening an item starts under each list. The world: text/plain has
// viewer.desktop as its default, editor.desktop as an added association
// and cached.desktop in the applications folder's cache; image/png has
// painter.desktop; nothing opens application/octet-stream.
struct OpenCase {
    const char* name;
    QString setting;
    QByteArray file;       // below the test's root
    QByteArray started;    // the program started (relative: below the root); empty: nothing
    QString messageStart;  // the message's beginning when nothing started
};

// Builds a small set of applications and documents anew for each row, then opens one document
// through a starter that only records the request.
class DocumentAppsOpen : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.tree.isValid());
        // The expected program paths are built from this root, so links in the temporary folder's
        // own path are resolved first.
        root = canonical(QFile::encodeName(world.tree.path()));
        // The four applications run four different programs, so the recorded program tells which
        // entry was chosen. The programs must exist, since an entry whose program is missing is
        // passed over.
        world.application(world.systemApps, "viewer.desktop", "/bin/true %f");
        world.application(world.systemApps, "editor.desktop", "/bin/echo %f");
        world.application(world.systemApps, "cached.desktop", "/bin/cat %f");
        world.application(world.systemApps, "painter.desktop", "/bin/ls %f");
        world.text(world.systemApps, "mimeinfo.cache",
                   "[MIME Cache]\ntext/plain=cached.desktop;\nimage/png=painter.desktop;\n");
        world.text(world.configHome, "mimeapps.list",
                   "[Default Applications]\ntext/plain=viewer.desktop\n"
                   "[Added Associations]\ntext/plain=editor.desktop;\n");
        ASSERT_TRUE(writeFile(root + "/notes.txt", "plain text\n"));
        ASSERT_TRUE(writeFile(root + "/main.c", "int main(void) { return 0; }\n"));
        // The length is given because the first byte is NUL: a plain C string would end there and
        // leave the file empty.
        ASSERT_TRUE(writeFile(root + "/blob.bin", QByteArray("\x00\x01\x02\x03\xfe\xff", 6)));
        // A real executable is copied, so that `game` is a program by its content as well as by
        // its mode.
        const auto elf = readFile("/bin/true");
        ASSERT_TRUE(elf);
        ASSERT_TRUE(writeFile(root + "/game", *elf, 0755));
        // Runs the same program as editor.desktop. The row that opens it allows painter.desktop
        // alone, so /bin/echo can only have come from the launcher's own Exec line.
        ASSERT_TRUE(writeFile(root + "/Game.desktop", "[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/echo go\n",
                              0755));
    }

    XdgWorld world;
    QByteArray root;
    // The starter it hands out points back at this object, so it has to live as long as the
    // starter is used. Its default answer is true, which reports a successful start.
    RecordingStarter recorder;
};

TEST_P(DocumentAppsOpen, DocumentsOpenOnlyWithAllowedApplications)
{
    const OpenCase& c = GetParam();
    const OpenResult result = openPath(root + '/' + c.file, recorder.starter(), DocumentApps::fromSetting(c.setting));
    // A row without a program expects a refusal: no request reached the starter, and the message
    // says why.
    if (c.started.isEmpty()) {
        EXPECT_FALSE(result.started);
        EXPECT_TRUE(recorder.requests.isEmpty());
        EXPECT_TRUE(result.message.startsWith(c.messageStart)) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QFile::decodeName(c.file))) << "the message names the document";
        return;
    }
    EXPECT_TRUE(result.started) << result.message.toStdString();
    // Fatal on purpose: the next line reads the first request, which must exist.
    ASSERT_EQ(recorder.requests.size(), 1);
    // "/bin/echo" is compared as it stands, while "game" becomes the root followed by "/game".
    EXPECT_EQ(recorder.requests[0].program, c.started.startsWith('/') ? c.started : root + '/' + c.started);
}

// Holds the whole message with the name notes.txt in it, so it fits only rows that open that file.
// The other text is just a beginning, which is why messages are compared by their start.
const QString kRefused = QStringLiteral("Документ «notes.txt» не открыт: администратор не разрешил программу "
                                        "для файлов этого типа.");
const QString kNoApplication = QStringLiteral("Не найдено приложение");

// With "cached.desktop;editor.desktop", notes.txt is tried with viewer (refused), then editor
// (allowed), so /bin/echo starts although cached stands first in the setting. main.c has no
// application of its own and reaches editor through text/plain. blob.bin has no candidate at all,
// so its message is the one about no application, not the administrator's refusal.
INSTANTIATE_TEST_SUITE_P(Table, DocumentAppsOpen, ::testing::Values(
    OpenCase{"NoListTheDefault", {}, "notes.txt", "/bin/true", {}},
    OpenCase{"TheDefaultAllowed", "viewer.desktop", "notes.txt", "/bin/true", {}},
    OpenCase{"AnAddedAssociation", "editor.desktop", "notes.txt", "/bin/echo", {}},
    OpenCase{"TheCache", "cached.desktop", "notes.txt", "/bin/cat", {}},
    OpenCase{"AssociationOrderNotListOrder", "cached.desktop;editor.desktop", "notes.txt", "/bin/echo", {}},
    OpenCase{"AnAncestorsApplication", "editor.desktop", "main.c", "/bin/echo", {}},
    OpenCase{"NoneAllowedForTheType", "painter.desktop", "notes.txt", {}, kRefused},
    OpenCase{"AnEmptyListAllowsNone", ";", "notes.txt", {}, kRefused},
    OpenCase{"NoApplicationAtAll", "viewer.desktop", "blob.bin", {}, kNoApplication},
    OpenCase{"ProgramsStartAsBefore", "painter.desktop", "game", "game", {}},
    OpenCase{"LaunchersStartAsBefore", "painter.desktop", "Game.desktop", "/bin/echo", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

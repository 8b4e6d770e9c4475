/*
 * Walks a tree level by level with a queue instead of recursion. Each folder found goes into the
 * result and onto the queue, and the size of the result ends the walk at the limit.
 */
#include "app/ns/FolderWalk.h"

#include <deque>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace zavelns {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isFolderEntry(const QByteArray& path, const dirent& entry)
{
    // Some file systems leave the type unknown; lstat() then decides, and it does not follow a
    // link.
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<QByteArray> foldersBelow(const QByteArray& root, std::size_t limit)
{
    std::vector<QByteArray> found;
    QByteArray start = root;
    // Stops at one character, so "/" stays as it is.
    while (start.size() > 1 && start.endsWith('/'))
        start.chop(1);
    std::deque<QByteArray> queue{start};
    while (!queue.empty() && found.size() < limit) {
        const QByteArray folder = queue.front();
        queue.pop_front();
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.constData()));
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // Avoids "//usr" when the folder is "/".
            const QByteArray path = (folder == "/" ? QByteArray() : folder) + '/' + name;
            if (!isFolderEntry(path, *entry))
                continue;
            found.push_back(path);
            queue.push_back(path);
            if (found.size() >= limit)
                break;
        }
    }
    return found;
}

} // namespace zavelns

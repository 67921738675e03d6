#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace skorvalin::test {

// A folder in which the child of ChildUser::Unprivileged may write a file
// but not put another file in its place, so that a writer must change the
// file itself. As root: root's folder of mode 0755 and root's files of mode
// 0666, written by "nobody". As anyone else: the user's own folder of mode
// 0555 and the user's own files of mode 0666. The folder may be written
// again once this ends, so that it can be removed.
class ClosedFolder {
public:
    explicit ClosedFolder(std::filesystem::path folder) : Folder(std::move(folder))
    {
        ::chmod(Folder.c_str(), ::geteuid() == 0 ? 0755 : 0555);
    }
    ~ClosedFolder() { ::chmod(Folder.c_str(), 0755); }
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    // Makes an existing file of the folder one that the child may write.
    static bool OpenToWriters(const std::filesystem::path& file) { return ::chmod(file.c_str(), 0666) == 0; }

private:
    std::filesystem::path Folder;
};

}  // namespace skorvalin::test

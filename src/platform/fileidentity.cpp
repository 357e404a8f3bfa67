/*
 * Collects a regular file's stat fields into an identity that compares equal only while device,
 * inode, size and both timestamps all match.
 */
#include "platform/fileidentity.h"

#include <sys/stat.h>

std::optional<FileIdentity> fileIdentity(const QByteArray &path)
{
    struct stat st
    {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

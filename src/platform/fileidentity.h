// What tells one version of a file from another without reading it: a cached parse stays valid
// while the identity is the same.
#pragma once

#include <QByteArray>
#include <optional>
#include <sys/types.h>

struct FileIdentity
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The identity of a regular file; nullopt when there is none at that (native, encoded) path.
std::optional<FileIdentity> fileIdentity(const QByteArray &path);

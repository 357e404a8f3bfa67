// The software images the console sends: a CTV image (.dmf: a text preamble ended by Ctrl-Z, at
// most 512 bytes, then a 1561-byte header naming the file itself from offset 9) and an LQB image
// (.lv: a 1561-byte header reading "@@usdb" from offset 1). The whole file is what is sent.
#pragma once

#include <QString>
#include <cstdio>

class CSoftwareImage
{
public:
    enum Kind { Ctv = 1, Lqb = 2 };
    static constexpr int kHeaderSize = 1561;
    static constexpr int kMaxPreamble = 512;

    explicit CSoftwareImage(Kind kind) : m_kind(kind) {}
    ~CSoftwareImage() { Close(); }
    CSoftwareImage(const CSoftwareImage &) = delete;
    CSoftwareImage &operator=(const CSoftwareImage &) = delete;

    // Opens and checks the image at path and keeps it open; 0 when it fits, else the string of
    // the refusal: 12 it cannot be opened, 10 it is too short for its header, 19 the header is not
    // this kind's. After a refusal nothing is open and the path and length are empty.
    int Open(const QString &path);
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    QString GetPath() const { return m_path; }
    qint64 GetLength() const { return m_length; }
    // The open file, at its start; null when it cannot be rewound.
    FILE *Rewind();

    // The file's own name: after a drive colon and after the last '\' or '/'.
    static QString BaseName(const QString &path);

private:
    int Refuse(int stringId);

    Kind m_kind;
    FILE *m_file = nullptr;
    QString m_path;
    qint64 m_length = 0;
};

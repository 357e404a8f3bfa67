/*
 * Opens a console software image, checks that its header belongs to the kind the object was built
 * for, and keeps the file open with its path and whole length for later sends. Every failure in
 * Open goes through Refuse, which closes the file and clears path and length before returning the
 * string id, so nothing stays half open. Rewind hands back the same FILE at offset 0 for each
 * send.
 */
#include "operations/softwareimage.h"

#include "platform/paths.h"

#include <QByteArray>
#include <QFile>

QString CSoftwareImage::BaseName(const QString &path)
{
    QString name = path;
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        name = name.mid(colon + 1);
    // Example: C:\img\ctv.dmf loses C: at the first colon, then everything up to the backslash at
    // index 4 of what is left, leaving ctv.dmf.
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return slash >= 0 ? name.mid(slash + 1) : name;
}

int CSoftwareImage::Refuse(int stringId)
{
    Close();
    return stringId;
}

void CSoftwareImage::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_path.clear();
    m_length = 0;
}

int CSoftwareImage::Open(const QString &path)
{
    Close();
    const QString real = resolvePath(path);
    m_file = std::fopen(QFile::encodeName(real).constData(), "rb");
    if (!m_file)
        return Refuse(12);
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        return Refuse(10);
    const long length = std::ftell(m_file);
    std::rewind(m_file);
    if (length < 0)
        return Refuse(10);
    if (m_kind == Ctv) {
        // The header starts right after the first Ctrl-Z, or at byte 512 when none comes earlier;
        // the length measured above stays the whole file's.
        for (int n = 0; n < kMaxPreamble; ++n) {
            const int ch = std::fgetc(m_file);
            if (ch == EOF || ch == 0x1A)
                break;
        }
    }
    QByteArray header(kHeaderSize, '\0');
    if (std::fread(header.data(), 1, kHeaderSize, m_file) != size_t(kHeaderSize))
        return Refuse(10);
    // A name runs to its NUL, or to the end of the header.
    auto textAt = [&header](int offset) {
        const qsizetype nul = header.indexOf('\0', offset);
        return QString::fromLatin1(header.mid(offset, (nul < 0 ? header.size() : nul) - offset));
    };
    const QString expected = m_kind == Ctv ? BaseName(path) : QStringLiteral("@@usdb");
    if (textAt(m_kind == Ctv ? 9 : 1).compare(expected, Qt::CaseInsensitive) != 0)
        return Refuse(19);
    m_path = path;
    m_length = length;
    return 0;
}

FILE *CSoftwareImage::Rewind()
{
    if (!m_file || std::fseek(m_file, 0, SEEK_SET) != 0)
        return nullptr;
    return m_file;
}

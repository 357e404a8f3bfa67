/*
 * Writes the readable dump of a configuration record: a header for the current time, then the
 * entries. The file is replaced atomically on disk, and success or failure is printed to standard
 * output.
 */
#include "cmconfig/cfgdumpfile.h"

#include "codec/cfgdump.h"
#include "platform/atomicfile.h"

#include <QString>

#include <cstdio>

int dump_tlv_file(const cm_config_data *data)
{
    // The relative name puts the file in the process's current folder.
    return dump_tlv_file(data, QStringLiteral("tlvdata.out"), nullptr);
}

int dump_tlv_file(const cm_config_data *data, const QString &path, QString *error)
{
    std::string text = dump_tlv_header(std::time(nullptr));
    dump_tlv_entries(text, data);
    QString why;
    // The dump holds the file's communities in clear.
    if (!writeFileAtomically(path, QByteArray::fromStdString(text), &why, true)) {
        std::printf("error opening \"%s\"", path.toLocal8Bit().constData());
        if (error)
            *error = why;
        return 0;
    }
    std::printf("Dumped ASCII readable copy of tlv entries to \"%s\"\n", path.toLocal8Bit().constData());
    return 1;
}

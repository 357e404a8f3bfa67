// The editor's copy of the dump on disk, written after every save.
#pragma once

#include "codec/cfgrecord.h"

class QString;

// Writes header and entries to "tlvdata.out" in the current folder, or to path, replacing the
// file whole. Returns 1, or 0 with a sentence in error (when given) naming the file and the cause.
int dump_tlv_file(const cm_config_data *data);
int dump_tlv_file(const cm_config_data *data, const QString &path, QString *error);

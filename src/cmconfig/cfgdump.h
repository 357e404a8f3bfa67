// A readable text copy of a configuration record, written after every save as a check of what
// went into the file.
#pragma once

#include "cmconfig/cfgrecord.h"

#include <ctime>
#include <string>

class QString;

// The entries of the record (everything after the header line), appended to out.
void dump_tlv_entries(std::string &out, const cm_config_data *data);
// The header line "# Dump taken ..." for the given local time, line break included.
std::string dump_tlv_header(std::time_t when);
// Writes header and entries to "tlvdata.out" in the current folder, or to path, replacing the
// file whole. Returns 1, or 0 with a sentence in error (when given) naming the file and the cause.
int dump_tlv_file(const cm_config_data *data);
int dump_tlv_file(const cm_config_data *data, const QString &path, QString *error);

// A readable text copy of a configuration record, written after every save as a check of what
// went into the file.
#pragma once

#include "codec/cfgrecord.h"

#include <ctime>
#include <string>

// The entries of the record (everything after the header line), appended to out.
void dump_tlv_entries(std::string &out, const cm_config_data *data);
// The header line "# Dump taken ..." for the given local time, line break included.
std::string dump_tlv_header(std::time_t when);

// Shared between the encoder and the decoder of configuration files.
#pragma once

#include "cmconfig/cfgrecord.h"

#include <cstddef>
#include <cstdint>

// Fills a set_obj from the bytes of one TLV 11 value: ber and ber_len, then oid, type and value,
// and raw when writing those fields back would not give the same bytes. Returns 1, 0 when the
// object's name does not fit the record (the option is then kept whole), -1 when the bytes are
// not a variable binding.
int load_set_obj(set_obj &obj, const uint8_t *bytes, size_t length);

// True while oid, type and value are still those the decoder derived from obj's ber.
bool set_obj_unchanged(const set_obj &obj);

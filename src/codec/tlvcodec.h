// The TLV encoder and decoder of DOCSIS cable-modem configuration files, with the CM MIC (MD5)
// and the CMTS MIC (HMAC-MD5 keyed with the shared secret).
//
// Selectors: 48 the configuration file (the editor's only use), 6 a registration request,
// 7 a registration response, 16 a telephony channel descriptor; 49 is the decoder's own re-check
// of a registration request. `spec` picks the telephony numbering: 1 (the editor's) or 0.
//
// Each entry point takes an optional report: with it, diagnostics, the reason of a failure and the
// number of options that will not be kept are collected there instead of going to standard output.
#pragma once

#include "codec/cfgrecord.h"
#include "codec/codecreport.h"

#include <cstdint>

enum : int {
    TLV_SELECT_REG_REQ = 6,
    TLV_SELECT_REG_RSP = 7,
    TLV_SELECT_TCD = 16,
    TLV_SELECT_CONFIG = 48,
    TLV_SELECT_REG_CHECK = 49,
};

// The secret of the CMTS MIC: the first `length` characters of text, at most 64. Returns 1, or 0
// (and keeps the previous secret) when it is longer. The secret starts empty; the editor sets it
// before every encoding (configured_shared_secret() in cfgsecret.h gives the installation's default).
int set_shared_secret(const char *text, int length, CodecReport *report = nullptr);

// Builds what the selector asks for into out (never more than room bytes). Returns the number of
// bytes written; 0 when it cannot be built (the report says why: a value that cannot be encoded,
// an option whose content passes 255 bytes, a configuration that does not fit the room); -1 for
// selector 7 when the message cannot be built. `file`/`fileEnd` (index of its last byte) are the
// configuration file a registration request is built from (selector 6 only).
int in_tlv(cm_config_data *data, int selector, uint8_t *out, int room, const uint8_t *file,
           int fileEnd, int spec, CodecReport *report = nullptr);

// The options of conf for selector 48, 6 or 49; bytes written, or -1 on failure.
int encode_config(conf_info *conf, uint8_t *out, int room, int selector, int spec);
// The service provider descriptors in use; bytes written, or -1 on failure.
int in_tcd(tcd_info *tcd, uint8_t *out, int room, int selector, int spec);
// Four bytes, most significant first; advances pos.
void put_uint32_be(uint32_t value, uint8_t *&pos);
// Copies a block of ready-made options (pad bytes 0, end at 255). Returns how many options did
// not fit in room and were left out.
int copy_raw_tlvs(const raw_block &block, uint8_t *&pos, int room);
// One option of the given type holding a list of 32-bit values, each big-endian, as many as room
// allows (nothing when fewer than 6 bytes remain). Returns how many values did not fit.
int put_uint32_list(uint8_t type, const uint32_t *values, int count, uint8_t *&pos, int room);

// The integrity checks a configuration file carries that do not match it.
enum : int {
    MIC_CM_MISMATCH = 1,   // the CM MIC is not the MD5 of the bytes before it
    MIC_CMTS_MISMATCH = 2, // the CMTS MIC is not that of its options keyed with the shared secret
};
// Checks the CM and CMTS MIC of a configuration file against its options, the CMTS MIC keyed with
// the secret of set_shared_secret. Returns the MIC_* bits of the checks that do not match; a check
// the file lacks is not reported.
int check_config_mics(const uint8_t *bytes, int length);

// Decodes length bytes into data. Returns 1 on success, 0 when the bytes are refused (the report
// says why; what was read before stays in the record). report->unkept counts the options of the
// file the record cannot keep, which a save would therefore lose.
int decode_tlv_buffer(cm_config_data *data, int selector, const uint8_t *bytes, int length,
                      int spec, CodecReport *report = nullptr);

// Walks the options into conf; the position where it stopped, or -1 when the file is refused.
int out_tlv(conf_info *conf, const uint8_t *bytes, int length, int selector, int spec);
// Service provider descriptors; the number decoded, or -1 when refused.
int out_tcd(tcd_info *tcd, const uint8_t *bytes, int length, int selector, int spec);
// The message options of a registration request (TLV 48 list, TLV 12 modem address); the
// position where the walk stopped.
int out_req_tlv(reg_msg_info *msg, const uint8_t *bytes, int length);
// The options of a registration response; the position where the walk stopped, or -1 when an
// option runs past the end.
int out_rsp_tlv(reg_msg_info *msg, const uint8_t *bytes, int length);

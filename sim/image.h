// The device image: every object the simulated CTV serves, kept sorted by OID.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ctvsim {

using Oid = std::vector<oid>;

// A value as net-snmp holds it in a varbind: the ASN type and the bytes behind val
// (a long for INTEGER, a u_long for the unsigned types, oid[] for OID, raw bytes otherwise).
struct Object
{
    u_char type = 0;
    std::string raw;
    bool writable = false;
};

// SNMP order of OIDs; net-snmp's comparison keeps lookups fast in unoptimised builds too.
struct OidLess
{
    bool operator()(const Oid &a, const Oid &b) const;
};
using ObjectMap = std::map<Oid, Object, OidLess>;

bool parseOid(std::string_view text, Oid &out);
std::string oidText(const Oid &o);
bool startsWith(const Oid &o, const Oid &prefix);

// TYPE (without the "rw:" prefix) and VALUE text of an image line into an object.
bool parseValue(std::string_view type, std::string_view text, Object &out, std::string &error);

// A value as an image line writes it (OID without its leading dot), so that it reads back the same.
std::string valueText(const Object &value);

Object integerObject(long v, bool writable = false);
// The value of an INTEGER object; 0 for any other.
long integerOf(const Object &value);
Object unsignedObject(u_char type, unsigned long v);
Object bytesObject(u_char type, const std::string &bytes);

class Image
{
public:
    // Reads an image file; on failure error is "file:line: reason" and the image is unusable.
    bool load(const std::string &path, std::string &error);
    // One line of the image format; false with a reason for a malformed line.
    bool addLine(std::string_view line, std::string &error);
    // Replaces the rows of docsIfCmtsCmStatusTable with n generated modems; with cards, their
    // upstreams are the channels 1 and 2 of the upstream cards in slots 1..cards, in turn.
    void generateModems(unsigned n, unsigned cards = 0);
    // Readdresses the rows of docsIfCmtsCmStatusTable, in row order, from base (host order) up, so
    // that modem agents on those addresses answer for them; false, changing nothing, when the last
    // address would leave 127.0.0.0/8.
    bool addressModems(uint32_t base);
    // Replaces the card and channel tables: the master card in slot 0 (an empty slot without
    // master), upstream cards in slots 1..k with channels 1 and 2 connected, an empty slot k+1;
    // and the upstream tables by the rows of those channels (generateUpstream).
    void generateCards(unsigned k, bool master = true);
    // The upstream channel, modulation profile, extension and burst rows of one upstream.
    void generateUpstream(unsigned ifIndex);

    // The RowStatus column governing oid's row, with the row's instance; false if none.
    bool rowOf(const Oid &name, Oid &rowStatusCell) const;
    // The RowStatus column that name is a cell of, or null.
    const Oid *rowStatusColumnOf(const Oid &name) const;
    // Every default cell of the table whose RowStatus column is given, at instance.
    std::vector<std::pair<Oid, Object>> defaultCells(const Oid &rowStatusColumn, const Oid &instance) const;
    // Erases every column of the row whose RowStatus cell is given.
    void destroyRow(const Oid &rowStatusCell);

    // Tables whose rows are made by setting their cells and removed by setting one column to a
    // value (RFC1213's ipRouteType and ipNetToMediaType invalid(2)): the column, or null when
    // name lies in no such table.
    const std::pair<Oid, long> *invalidRowColumnOf(const Oid &name) const;
    // Erases every column of the row of name's instance in its table.
    void removeRow(const Oid &column, const Oid &name);

    ObjectMap objects;
    std::vector<Oid> rowStatusColumns;
    ObjectMap defaults; // column OID -> value of a new row's cell
    std::vector<std::pair<Oid, long>> invalidRowColumns;
};

// The cable-modem status table of DOCS-IF-MIB (docsIfCmtsCmStatusEntry).
inline const Oid kCmStatusEntry = {1, 3, 6, 1, 2, 1, 10, 127, 1, 3, 3, 1};
// Everything served lies under internet; one registration covers it.
inline const Oid kServedRoot = {1, 3, 6, 1};
constexpr unsigned kMaxModems = 100000;
// Cards, channels and device commands of the CTV (the console's private arc .4).
inline const Oid kCardEntry = {1, 3, 6, 1, 4, 1, 32473, 4, 1, 1};
inline const Oid kChannelEntry = {1, 3, 6, 1, 4, 1, 32473, 4, 2, 1};
// The upstream channels' tables that --cards generates with the channels: DOCS-IF-MIB's upstream
// channels and modulation profiles, the CTV's upstream extensions (.3.7) and burst profiles (.3.9).
inline const Oid kUpChannelEntry = {1, 3, 6, 1, 2, 1, 10, 127, 1, 1, 2, 1};
inline const Oid kModEntry = {1, 3, 6, 1, 2, 1, 10, 127, 1, 3, 5, 1};
inline const Oid kUpExtEntry = {1, 3, 6, 1, 4, 1, 32473, 3, 7, 1};
inline const Oid kBurstEntry = {1, 3, 6, 1, 4, 1, 32473, 3, 9, 1};
constexpr unsigned kMaxCards = 62;

} // namespace ctvsim

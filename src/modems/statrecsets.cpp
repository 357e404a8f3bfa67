/*
 * Recordsets over three statistics tables; the modem-count set takes its table definition with the
 * last field dropped.
 */
#include "modems/statrecsets.h"

namespace {

TableDef withoutAddress()
{
    TableDef table = stats::kCmCount;
    table.fields.removeLast();
    return table;
}

} // namespace

CCmCountRecordSet::CCmCountRecordSet(CDatabase *database) : CRecordset(database, withoutAddress()) {}

CCMStatusRecordSet::CCMStatusRecordSet(CDatabase *database) : CRecordset(database, stats::kCmStatus) {}

CSysdbSet::CSysdbSet(CDatabase *database) : CRecordset(database, stats::kSyslog2) {}

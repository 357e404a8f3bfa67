/*
 * tell() emits on one shared instance, created on first use.
 */
#include "comm/snmpnotice.h"

SnmpNotices &SnmpNotices::instance()
{
    static SnmpNotices notices;
    return notices;
}

void SnmpNotices::tell(const SnmpNotice &notice)
{
    emit instance().told(notice);
}

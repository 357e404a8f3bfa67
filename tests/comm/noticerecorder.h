// The notices the engine tells (what the window layer shows in boxes), recorded in order.
#pragma once

#include "comm/snmpnotice.h"

#include <QList>
#include <QObject>
#include <QStringList>

class NoticeRecorder
{
public:
    NoticeRecorder()
    {
        m_connection = QObject::connect(&SnmpNotices::instance(), &SnmpNotices::told,
                                        [this](const SnmpNotice &notice) { notices << notice; });
    }
    ~NoticeRecorder() { QObject::disconnect(m_connection); }
    NoticeRecorder(const NoticeRecorder &) = delete;
    NoticeRecorder &operator=(const NoticeRecorder &) = delete;

    QStringList texts() const
    {
        QStringList out;
        for (const SnmpNotice &notice : notices)
            out << notice.text;
        return out;
    }
    void clear() { notices.clear(); }

    QList<SnmpNotice> notices;

private:
    QMetaObject::Connection m_connection;
};

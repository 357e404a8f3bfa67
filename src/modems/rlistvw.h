#pragma once

#include "modems/syslogrecv.h"

#include <QTreeWidget>

// The syslog list: the window over a CSyslogList, newest row on top.
class CRowListView : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int ID_SAVE_AS = 32922;
    explicit CRowListView(QWidget *parent = nullptr);

    void AddEntry(const QString &sender, const QDateTime &received, const QString &text);
    // Asks for a file and writes every row to it; a failure is reported.
    void OnSaveAs();
    const CSyslogList &List() const { return m_list; }

private:
    CSyslogList m_list;
};

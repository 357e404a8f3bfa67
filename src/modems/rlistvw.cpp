/*
 * Shows a CSyslogList as a four-column list whose rows mirror the list's entries, newest on top,
 * and offers a context-menu command that writes the list to a chosen file.
 */
#include "modems/rlistvw.h"

#include "platform/dialogs.h"

#include <QAction>
#include <QHeaderView>

CRowListView::CRowListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderLabels({QStringLiteral("IP Address"), QStringLiteral("Rcv Time"), QStringLiteral("Rcv Date"),
                     QStringLiteral("Syslog")});
    const int widths[] = {110, 100, 100, 800};
    for (int i = 0; i < 4; ++i)
        setColumnWidth(i, widths[i]);
    auto *save = new QAction(QStringLiteral("Save &As..."), this);
    save->setData(ID_SAVE_AS);
    connect(save, &QAction::triggered, this, &CRowListView::OnSaveAs);
    addAction(save);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CRowListView::AddEntry(const QString &sender, const QDateTime &received, const QString &text)
{
    const bool dropped = m_list.Add(sender, received, text);
    // The new row is built from the list's first entry, where Add placed the newest.
    insertTopLevelItem(0, new QTreeWidgetItem(CSyslogList::Columns(m_list.at(0))));
    // When Add reports a dropped entry, the bottom row is taken and deleted so the rows stay in
    // step with the list.
    if (dropped)
        delete takeTopLevelItem(topLevelItemCount() - 1);
}

void CRowListView::OnSaveAs()
{
    FileDialogCall call;
    call.save = true;
    call.filter = QStringLiteral("All Files (*.*) | *.* ||");
    const QString path = fileDialog(this, call);
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    if (!m_list.Save(path, &error))
        messageBox(this, QStringLiteral("Unable to save the syslog list to %1: %2").arg(path, error));
}

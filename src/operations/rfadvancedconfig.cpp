/*
 * Shows and sets a channel's advanced upstream RF values. There are two read-only grids and a
 * preamble edit. They are filled from hidden SNMP list boxes when a channel is selected, or from a
 * modulation profile file when a profile is picked. Apply checks the preamble text, then calls
 * StartApply. SetNext(true) collects the ticked channels of the current device. Each call then
 * rewrites the preamble row of at most one channel and returns true, or returns false once no
 * channel is left.
 */
#include "operations/rfadvancedconfig.h"

#include "operations/chassisops.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "device/lqbobject.h"
#include "snmpui/snmplsb.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// This is the cell that holds the preamble in each preamble-list row. OnSelectItem reads it and
// SetNext replaces it.
constexpr int kPreambleCell = 4;

// Builds a flat grid whose columns take their names and minimum widths from columns.
QTreeWidget *addGrid(QWidget *dialog, QBoxLayout *layout, int id, const QList<std::pair<const char *, int>> &columns)
{
    auto *grid = new QTreeWidget(dialog);
    grid->setRootIsDecorated(false);
    grid->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const auto &[text, width] : columns)
        headers << QString::fromLatin1(text);
    grid->setHeaderLabels(headers);
    // Each column at least as wide as its name, so no name shows cut.
    for (int c = 0; c < columns.size(); ++c)
        grid->setColumnWidth(c, std::max(columns[c].second, grid->header()->sectionSizeHint(c)));
    setControlId(grid, id);
    layout->addWidget(grid);
    return grid;
}

} // namespace

CRfAdvancedConfigDlg::CRfAdvancedConfigDlg(QWidget *parent, CProfileObject *view)
    : CRfConfigDlgBase(parent, view, 0), m_profilePath(ModulationProfilePath())
{
    BuildControls();
}

void CRfAdvancedConfigDlg::BuildControls()
{
    QVBoxLayout *right = BuildFrame(QStringLiteral("Advanced RF Upstream Configuration"), kTree);

    auto *load = new QHBoxLayout;
    right->addLayout(load);
    load->addWidget(new QLabel(QStringLiteral("Load Profile "), this));
    auto *profile = new QComboBox(this);
    profile->addItems({QStringLiteral("Profile 1 "), QStringLiteral("Profile 5")});
    // With index -1, no profile shows until one is picked. OnSelectItem clears it again when the
    // grids come from the device.
    profile->setCurrentIndex(-1);
    setControlId(profile, kProfile);
    load->addWidget(profile);
    connect(profile, &QComboBox::activated, this, [this] { OnLoadProfile(); });

    QTreeWidget *bursts = addGrid(this, right, kBursts,
                                  {{"IUC ", 50}, {"Modulation Type", 50}, {"Preamble Length", 50},
                                   {"Differential Encoding", 50}, {"FEC Error Correction", 50}, {"FEC CW Length", 50},
                                   {"Scrambler Seed", 50}, {"Max Burst", 50}, {"CW Shortened ON", 50}, {"Scrambler", 50}});
    bursts->setMinimumWidth(900);
    addGrid(this, right, kFurther,
            {{"IUC ", 80}, {"BP UW Len", 70}, {"BP Equaliser Trailing Seq Len", 150}, {"Preamble Value Offset", 110}});

    auto *preambleRow = new QHBoxLayout;
    right->addLayout(preambleRow);
    preambleRow->addWidget(new QLabel(QStringLiteral("Preamble"), this));
    auto *preamble = new QLineEdit(this);
    setControlId(preamble, kPreamble);
    preambleRow->addWidget(preamble);

    // These hidden lists hold the SNMP rows that the grids and preamble are filled from and
    // written back to.
    AddHiddenLists({kModulationList, kPreambleList, kBurstList});
    AddStatusControls(right, kStatus, kStatusLabel);

    auto *buttons = new QHBoxLayout;
    right->addLayout(buttons);
    // Only Apply gets a handler here; the Cancel and Close buttons get only their ids.
    connect(AddDialogButton(this, buttons, kApply, "Apply"), &QPushButton::clicked, this, [this] { OnApply(); });
    AddDialogButton(this, buttons, 2, "Cancel");
    AddDialogButton(this, buttons, 1, "Close");
}

CSnmpListBox *CRfAdvancedConfigDlg::List(int id) const
{
    return qobject_cast<CSnmpListBox *>(childById(this, id));
}

QTreeWidget *CRfAdvancedConfigDlg::Grid(int id) const
{
    return qobject_cast<QTreeWidget *>(childById(this, id));
}

void CRfAdvancedConfigDlg::FillGrid(int id, const QList<QStringList> &rows)
{
    QTreeWidget *grid = Grid(id);
    grid->clear();
    // cells.mid drops cells beyond the grid's columns; a shorter row leaves its last cells empty.
    for (const QStringList &cells : rows)
        grid->addTopLevelItem(new QTreeWidgetItem(cells.mid(0, grid->columnCount())));
}

void CRfAdvancedConfigDlg::OnSelectItem(CChassisTreeItem *item)
{
    // A selection that is not a channel leaves the grids as they are.
    auto *channel = qobject_cast<CChannelObject *>(item ? item->Data() : nullptr);
    if (!channel)
        return;
    const int index = UpstreamIndex(channel);
    // Keeps only rows whose cell 1 parses as an integer equal to the channel's upstream index.
    // With index 3, a cell of " 3 " matches. The ok test keeps an unparsable cell, read as 0, from
    // matching index 0.
    auto rowsOf = [&](int listId, const QList<int> &cells) {
        QList<QStringList> out;
        CSnmpListBox *list = List(listId);
        for (int r = 0, n = list->GetCount(); r < n; ++r) {
            const QString row = list->GetText(r);
            bool ok = false;
            if (RowCell(row, 1).trimmed().toInt(&ok) != index || !ok)
                continue;
            QStringList shown;
            for (int cell : cells)
                shown << RowCell(row, cell);
            out << shown;
        }
        return out;
    };
    // Modulation cells 2 to 11 fill the ten burst columns, and burst-list cells 2, 3, 9 and 10
    // fill the four further columns.
    FillGrid(kBursts, rowsOf(kModulationList, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    FillGrid(kFurther, rowsOf(kBurstList, {2, 3, 9, 10}));
    const QList<QStringList> preamble = rowsOf(kPreambleList, {kPreambleCell});
    // Shows the preamble of the first matching row, or nothing when the channel has none.
    qobject_cast<QLineEdit *>(childById(this, kPreamble))->setText(preamble.isEmpty() ? QString() : preamble.first().first());
    qobject_cast<QComboBox *>(childById(this, kProfile))->setCurrentIndex(-1);
}

void CRfAdvancedConfigDlg::OnLoadProfile()
{
    auto *profile = qobject_cast<QComboBox *>(childById(this, kProfile));
    // An empty path means ModulationProfilePath gave nothing when the dialog was built.
    if (m_profilePath.isEmpty()) {
        messageBox(this, QStringLiteral("Loading Profile : Can't get the directory containing PGN.ini!"));
        return;
    }
    CModulationProfile loaded;
    // The combo's text is passed exactly as listed, trailing space included.
    if (!LoadModulationProfile(m_profilePath, profile->currentText(), loaded)) {
        messageBox(this, QStringLiteral("Unable to Load the Selected Modulation Profile "));
        return;
    }
    FillGrid(kBursts, loaded.bursts);
    FillGrid(kFurther, loaded.further);
    qobject_cast<QLineEdit *>(childById(this, kPreamble))->setText(loaded.preamble);
}

void CRfAdvancedConfigDlg::OnApply()
{
    if (!MayApply(false))
        return;
    m_preamble = qobject_cast<QLineEdit *>(childById(this, kPreamble))->text();
    // The status is shown before the checks below, so a refused apply leaves this text on screen.
    ShowStatus(QStringLiteral("Updating the values to Set in CTV ... "));
    if (!HasSelectedChannel()) {
        messageBox(this, QStringLiteral("Please select at least 1 LQB Channel to which this profile can be applied "));
        return;
    }
    // An empty reason means the text is accepted; otherwise the reason is shown and nothing is
    // set.
    if (const QString reason = CheckObjectText(QStringLiteral("rfUpExtPreamble"), m_preamble); !reason.isEmpty()) {
        messageBox(this, QStringLiteral("Preamble: ") + reason, QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StartApply(false, QStringLiteral("Updating the values to Set in CTV ... "));
}

void CRfAdvancedConfigDlg::DoSet()
{
    ShowStatus(QStringLiteral("Setting the Values in CTV ... "));
    CRfConfigDlgBase::DoSet();
}

bool CRfAdvancedConfigDlg::SetNext(bool first)
{
    if (first) {
        // A first call rebuilds the list and restarts the walk; later calls continue from
        // m_channelAt.
        m_channels.clear();
        for (CChannelObject *channel : TickedChannelsOfCurrentDevice())
            m_channels << channel;
        m_channelAt = 0;
    }
    while (m_channelAt < m_channels.size()) {
        // The index moves on before any check, so a skipped or refused channel is not tried again
        // on the next call.
        const CChannelObject *channel = m_channels[m_channelAt++];
        if (!channel)
            continue;
        const int index = UpstreamIndex(channel);
        CSnmpListBox *list = List(kPreambleList);
        const int at = FindIndexedRow(list, index);
        // A channel without a preamble row is reported and skipped.
        if (at < 0) {
            ReportSkipped(channel, index);
            continue;
        }
        // Only the preamble cell of the existing row changes; its other cells are sent as read.
        if (SetRows(list, {WithRowCell(list->GetText(at), kPreambleCell, m_preamble)}))
            return true;
    }
    return false;
}

QString CRfAdvancedConfigDlg::TimeoutText() const
{
    return QStringLiteral("  Timed out while communicating with the CTV. ");
}

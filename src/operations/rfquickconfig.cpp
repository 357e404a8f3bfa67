/*
 * Builds and runs the RF quick configuration dialog. Its downstream modulation, interleave, sync
 * and insertion values go to each ticked CTV, and its width, frequency, power and slot size go to
 * that CTV's ticked upstream channels. The opening read fills the controls from four hidden lists
 * and stores each channel's upstream values on its channel object, which OnSelectItem shows when
 * the caret reaches it. Apply checks the inputs in ReadValues. Then, for each CTV, SetNext steps
 * through the downstream list, the MAC list and, for each ticked channel, its upstream and
 * extension rows, sending a SET only for rows that differ.
 */
#include "operations/rfquickconfig.h"

#include "operations/chassisops.h"
#include "operations/rfadvancedconfig.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "snmpui/snmplsb.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// Cells of the hidden lists' rows (1 is the index).
constexpr int kModulationCell = 5;
// kInterleaveCell and kInsertionCell share the value 6 but index different lists. Downstream rows
// hold modulation and interleave, MAC rows hold sync and insertion, upstream rows hold frequency,
// width and slot size, and extension rows hold the power.
constexpr int kInterleaveCell = 6;
constexpr int kSyncCell = 3;
constexpr int kInsertionCell = 6;
constexpr int kFrequencyCell = 3;
constexpr int kWidthCell = 4;
constexpr int kSlotSizeCell = 6;
constexpr int kPowerCell = 13;

// Puts the label in column 0 and the edit in column 1 of the grid row. The edit is returned so a
// caller can install an event filter on it.
QLineEdit *addEdit(QWidget *dialog, QGridLayout *grid, int row, const char *label, int id)
{
    grid->addWidget(new QLabel(QString::fromLatin1(label), dialog), row, 0);
    auto *edit = new QLineEdit(dialog);
    setControlId(edit, id);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

CRfQuickConfigDlg::CRfQuickConfigDlg(QWidget *parent, CProfileObject *view) : CRfConfigDlgBase(parent, view, 0)
{
    BuildControls();
}

void CRfQuickConfigDlg::BuildControls()
{
    QVBoxLayout *right = BuildFrame(QStringLiteral("RF Quick Configuration"), kTree);

    auto *downstream = new QGroupBox(QStringLiteral("Downstream RF Parameters"), this);
    auto *grid = new QGridLayout(downstream);
    right->addWidget(downstream);
    auto addCombo = [&](int row, const char *label, int id, const QStringList &items) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), downstream), row, 0);
        auto *combo = new QComboBox(downstream);
        combo->addItems(items);
        // Starts with no choice: ReadValues and OnCopy treat index -1 as nothing selected, and the
        // opening read picks a value.
        combo->setCurrentIndex(-1);
        setControlId(combo, id);
        // The dialog filters focus events of the four downstream controls to show their
        // description text.
        combo->installEventFilter(this);
        grid->addWidget(combo, row, 1);
    };
    addCombo(0, "Modulation", kModulation, {QStringLiteral("QAM 64"), QStringLiteral("QAM 256")});
    addEdit(downstream, grid, 1, "Sync Interval (msec)", kSyncInterval)->installEventFilter(this);
    addCombo(2, "Interleave", kInterleave,
             {QStringLiteral("Taps8 Increment16"), QStringLiteral("Taps16 Increment8"), QStringLiteral("Taps32 Increment4"),
              QStringLiteral("Taps64 Increment2"), QStringLiteral("Taps128 Increment1")});
    addEdit(downstream, grid, 3, "Insertion Interval ", kInsertionInterval)->installEventFilter(this);

    auto *upstream = new QGroupBox(QStringLiteral("Upstream RF Parameters"), this);
    // The upstream and description groups get ids so that OnInitDialog and OnSelectItem can swap
    // them through childById.
    setControlId(upstream, kUpstreamGroup);
    auto *upGrid = new QGridLayout(upstream);
    addEdit(upstream, upGrid, 0, "Upstream Width (Hz)", kWidth);
    addEdit(upstream, upGrid, 1, "Upstream Frequency (Hz)", kFrequency);
    addEdit(upstream, upGrid, 2, "Input Power Level (dBmV)", kPowerLevel);
    addEdit(upstream, upGrid, 3, "Upstream Slot Size", kSlotSize);
    right->addWidget(upstream);

    auto *description = new QGroupBox(QStringLiteral("Description"), this);
    setControlId(description, kDescriptionGroup);
    auto *descriptionLayout = new QVBoxLayout(description);
    auto *picture = new QLabel(description);
    setControlId(picture, 1351);
    descriptionLayout->addWidget(picture);
    auto *hint = new QLabel(QStringLiteral("Click on a KVT Channel to see its Configuration"), description);
    setControlId(hint, 1349);
    descriptionLayout->addWidget(hint);
    auto *parameters = new QLabel(QStringLiteral("Parameters"), description);
    setControlId(parameters, 1350);
    descriptionLayout->addWidget(parameters);
    auto *text = new QLineEdit(description);
    text->setReadOnly(true);
    setControlId(text, kDescription);
    descriptionLayout->addWidget(text);
    right->addWidget(description);

    AddStatusControls(right, kStatus, kStatusLabel);
    // OnOpeningRead reads these lists' rows, and SetNext rewrites them cell by cell.
    AddHiddenLists({kDownstreamList, kMacList, kUpstreamList, kExtensionList});

    auto *buttons = new QHBoxLayout;
    right->addLayout(buttons);
    connect(AddDialogButton(this, buttons, kCopy, "Copy"), &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(AddDialogButton(this, buttons, kPaste, "Paste"), &QPushButton::clicked, this, [this] { OnPaste(); });
    connect(AddDialogButton(this, buttons, kApply, "Apply"), &QPushButton::clicked, this, [this] { OnApply(); });
    AddDialogButton(this, buttons, 2, "Cancel");
    AddDialogButton(this, buttons, 1, "Close");
    QPushButton *advanced = AddDialogButton(this, buttons, kAdvanced, "Advanced >> ");
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    // As the template has it: no way to the advanced dialog from here.
    advanced->hide();
    advanced->setEnabled(false);
}

CSnmpListBox *CRfQuickConfigDlg::List(int id) const
{
    return qobject_cast<CSnmpListBox *>(childById(this, id));
}

QComboBox *CRfQuickConfigDlg::Combo(int id) const
{
    return qobject_cast<QComboBox *>(childById(this, id));
}

QString CRfQuickConfigDlg::EditText(int id) const
{
    auto *edit = qobject_cast<QLineEdit *>(childById(this, id));
    // Values are trimmed here, so surrounding spaces never reach the checks or the rows.
    return edit ? edit->text().trimmed() : QString();
}

void CRfQuickConfigDlg::SetEditText(int id, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(childById(this, id)))
        edit->setText(text);
}

bool CRfQuickConfigDlg::OnInitDialog()
{
    // The order matches the ids in eventFilter: modulation, sync interval, interleave, insertion
    // interval.
    m_descriptions = {QStringLiteral("  This sets the type of Modulation on the \r\n  Downstream "),
                      QStringLiteral("  This sets the Sync Interval on the \r\n  Downstream "),
                      QStringLiteral("  This sets the Interleave on the \r\n  Downstream "),
                      QStringLiteral("  This sets the Insertion Interval on the \r\n  Downstream ")};
    m_selectedChannel = nullptr;
    const bool ok = CRfConfigDlgBase::OnInitDialog();
    // The dialog opens with the description shown. The upstream group appears only once a channel
    // is selected.
    childById(this, kUpstreamGroup)->hide();
    childById(this, kDescriptionGroup)->show();
    return ok;
}

bool CRfQuickConfigDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const int ids[] = {kModulation, kSyncInterval, kInterleave, kInsertionInterval};
        // The i < size test keeps a focus event from indexing past the descriptions.
        for (int i = 0; i < 4; ++i)
            if (watched == childById(this, ids[i]) && i < m_descriptions.size())
                SetEditText(kDescription, m_descriptions[i]);
    }
    // The event is always passed on, so the control still gets its focus.
    return CRfConfigDlgBase::eventFilter(watched, event);
}

void CRfQuickConfigDlg::OnOpeningRead()
{
    auto select = [](QComboBox *combo, const QString &label) {
        const int at = combo->findText(label);
        // A label missing from the combo falls back to the first item rather than leaving nothing
        // chosen.
        combo->setCurrentIndex(at < 0 ? 0 : at);
    };
    CSnmpListBox *downstream = List(kDownstreamList);
    // Each row overwrites the controls, so when there are several rows the last one's values are
    // shown.
    for (int r = 0, n = downstream->GetCount(); r < n; ++r) {
        const QString row = downstream->GetText(r);
        select(Combo(kModulation), RowCell(row, kModulationCell));
        select(Combo(kInterleave), RowCell(row, kInterleaveCell));
    }
    CSnmpListBox *mac = List(kMacList);
    for (int r = 0, n = mac->GetCount(); r < n; ++r) {
        const QString row = mac->GetText(r);
        SetEditText(kSyncInterval, RowCell(row, kSyncCell));
        SetEditText(kInsertionInterval, RowCell(row, kInsertionCell));
    }
    // The channels of the CTV that was read.
    const QList<CChannelObject *> channels = ChannelsOf(FirstDevice(), false);
    auto channelOf = [&](const QString &row) -> CChannelObject * {
        // A non-numeric first cell gives 0, which the test below never matches to a channel.
        const int index = RowCell(row, 1).trimmed().toInt();
        for (CChannelObject *channel : channels)
            if (index != 0 && UpstreamIndex(channel) == index)
                return channel;
        return nullptr;
    };
    CSnmpListBox *upstream = List(kUpstreamList);
    for (int r = 0, n = upstream->GetCount(); r < n; ++r) {
        const QString row = upstream->GetText(r);
        if (CChannelObject *channel = channelOf(row)) {
            channel->SetUpstreamFrequency(RowCell(row, kFrequencyCell));
            channel->SetUpstreamWidth(RowCell(row, kWidthCell));
            channel->SetSlotSize(RowCell(row, kSlotSizeCell));
        }
    }
    CSnmpListBox *extension = List(kExtensionList);
    for (int r = 0, n = extension->GetCount(); r < n; ++r) {
        const QString row = extension->GetText(r);
        if (CChannelObject *channel = channelOf(row))
            channel->SetInputPowerLevel(RowCell(row, kPowerCell));
    }
    // Re-selecting the current item puts the values just read into the upstream edits when a
    // channel is selected.
    OnSelectItem(Tree().GetSelectedItem());
}

void CRfQuickConfigDlg::OnSelectItem(CChassisTreeItem *item)
{
    // Items that are neither a channel nor a CTV, such as cards, leave both groups and
    // m_selectedChannel unchanged.
    QObject *data = item ? item->Data() : nullptr;
    if (auto *channel = qobject_cast<CChannelObject *>(data)) {
        m_selectedChannel = channel;
        childById(this, kDescriptionGroup)->hide();
        childById(this, kUpstreamGroup)->show();
        SetEditText(kPowerLevel, channel->GetInputPowerLevel());
        SetEditText(kFrequency, channel->GetUpstreamFrequency());
        SetEditText(kWidth, channel->GetUpstreamWidth());
        SetEditText(kSlotSize, channel->GetSlotSize());
    } else if (qobject_cast<CCtvObject *>(data)) {
        m_selectedChannel = nullptr;
        childById(this, kUpstreamGroup)->hide();
        childById(this, kDescriptionGroup)->show();
    }
}

void CRfQuickConfigDlg::OnCopy()
{
    // A combo with nothing chosen adds no entry. The downstream clip therefore holds four entries
    // only when both combos have a choice, and OnPaste relies on that count.
    m_downstreamClip.clear();
    if (Combo(kModulation)->currentIndex() >= 0)
        m_downstreamClip << Combo(kModulation)->currentText();
    m_downstreamClip << EditText(kSyncInterval);
    if (Combo(kInterleave)->currentIndex() >= 0)
        m_downstreamClip << Combo(kInterleave)->currentText();
    m_downstreamClip << EditText(kInsertionInterval);
    m_upstreamClip = {EditText(kWidth), EditText(kFrequency), EditText(kPowerLevel), EditText(kSlotSize)};
}

void CRfQuickConfigDlg::OnPaste()
{
    // Example: with no modulation chosen at Copy, the clip holds three entries and Paste leaves
    // all four downstream controls untouched. Entries 0 to 3 are modulation, sync interval,
    // interleave and insertion interval.
    if (m_downstreamClip.size() == 4) {
        for (auto [id, at] : {std::pair{kModulation, 0}, std::pair{kInterleave, 2}})
            if (const int found = Combo(id)->findText(m_downstreamClip[at]); found >= 0)
                Combo(id)->setCurrentIndex(found);
        SetEditText(kSyncInterval, m_downstreamClip[1]);
        SetEditText(kInsertionInterval, m_downstreamClip[3]);
    }
    if (m_upstreamClip.size() == 4) {
        SetEditText(kWidth, m_upstreamClip[0]);
        SetEditText(kFrequency, m_upstreamClip[1]);
        SetEditText(kPowerLevel, m_upstreamClip[2]);
        SetEditText(kSlotSize, m_upstreamClip[3]);
    }
}

void CRfQuickConfigDlg::OnAdvanced()
{
    CRfAdvancedConfigDlg advanced(GetOwnerWindow(), GetChassisView());
    advanced.Run();
}

bool CRfQuickConfigDlg::ReadValues(bool channels)
{
    // A combo with nothing chosen yields an empty string, which the next two tests reject before
    // any edit is read.
    m_values.modulation = Combo(kModulation)->currentIndex() >= 0 ? Combo(kModulation)->currentText() : QString();
    m_values.interleave = Combo(kInterleave)->currentIndex() >= 0 ? Combo(kInterleave)->currentText() : QString();
    if (m_values.modulation.isEmpty()) {
        messageBox(this, QStringLiteral("Please select a Downstream Modulation Scheme before continuing"));
        return false;
    }
    if (m_values.interleave.isEmpty()) {
        messageBox(this, QStringLiteral("Please select a Interleave Value before proceeding"));
        return false;
    }
    m_values.syncInterval = EditText(kSyncInterval);
    m_values.insertionInterval = EditText(kInsertionInterval);
    m_values.width = EditText(kWidth);
    m_values.frequency = EditText(kFrequency);
    m_values.powerLevel = EditText(kPowerLevel);
    m_values.slotSize = EditText(kSlotSize);
    struct Check
    {
        const char *label;
        const char *object;
        // A reference into m_values; the array below binds it only after those members have been
        // filled.
        const QString &text;
        bool upstream;
    };
    const Check checks[] = {
        {"Sync Interval (msec)", "rfSyncInterval", m_values.syncInterval, false},
        {"Insertion Interval", "rfInsertionInterval", m_values.insertionInterval, false},
        {"Upstream Width (Hz)", "rfUpChannelWidth", m_values.width, true},
        {"Upstream Frequency (Hz)", "rfUpChannelFrequency", m_values.frequency, true},
        {"Input Power Level (dBmV)", "rfUpExtPowerLevel", m_values.powerLevel, true},
        {"Upstream Slot Size", "rfUpChannelSlotSize", m_values.slotSize, true},
    };
    for (const Check &c : checks) {
        // Upstream fields are checked only when channels is true. OnApply passes whether a channel
        // is selected, so with none selected the upstream edits are not checked.
        if (c.upstream && !channels)
            continue;
        // The first failing field stops the checks and shows its label with the reason from
        // CheckObjectText.
        if (const QString reason = CheckObjectText(QString::fromLatin1(c.object), c.text); !reason.isEmpty()) {
            messageBox(this, QString::fromLatin1(c.label) + QStringLiteral(": ") + reason, QString(),
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

void CRfQuickConfigDlg::OnApply()
{
    // MayApply(true) needs a ticked CTV. The values are read and checked only after that test
    // passes.
    if (!MayApply(true) || !ReadValues(HasSelectedChannel()))
        return;
    StartApply(true, QStringLiteral("Setting the values to CTV ... "));
}

bool CRfQuickConfigDlg::SetNext(bool first)
{
    // Called with true once the CTV's tables are read. The sequence restarts at the downstream
    // step, and the current CTV's ticked channels are kept as guarded pointers, so a channel
    // removed meanwhile reads as null.
    if (first) {
        m_step = Step::Downstream;
        m_channels.clear();
        for (CChannelObject *channel : TickedChannelsOfCurrentDevice())
            m_channels << channel;
        m_channelAt = 0;
        m_onAnswered = nullptr;
    } else if (m_onAnswered) {
        // The previous SET was answered, so its pending update of the channel object runs.
        // std::exchange clears the callback first, so it runs only once.
        std::exchange(m_onAnswered, nullptr)();
    }
    // Rewrites the given cells in every row of the list. SetRows then sends only the rows that
    // changed.
    auto rewritten = [](CSnmpListBox *list, const QList<std::pair<int, QString>> &cells) {
        QStringList rows;
        for (int r = 0, n = list->GetCount(); r < n; ++r) {
            QString row = list->GetText(r);
            for (const auto &[cell, value] : cells)
                row = WithRowCell(row, cell, value);
            rows << row;
        }
        return rows;
    };
    // Each step advances m_step before calling SetRows, so after a sent SET is answered the next
    // call resumes at the following step. A step with nothing to change falls straight through.
    // Example with ticked channels at upstream indexes 1 and 2: downstream, MAC, upstream row 1,
    // extension row 1, upstream row 2, extension row 2, then false.
    for (;;) {
        switch (m_step) {
        case Step::Downstream:
            m_step = Step::Mac;
            if (SetRows(List(kDownstreamList), rewritten(List(kDownstreamList), {{kModulationCell, m_values.modulation},
                                                                                {kInterleaveCell, m_values.interleave}})))
                return true;
            break;
        case Step::Mac:
            m_step = Step::Upstream;
            if (SetRows(List(kMacList), rewritten(List(kMacList), {{kSyncCell, m_values.syncInterval},
                                                                    {kInsertionCell, m_values.insertionInterval}})))
                return true;
            break;
        case Step::Upstream: {
            // Channels that have vanished are skipped. Running out of channels ends this CTV.
            while (m_channelAt < m_channels.size() && !m_channels[m_channelAt])
                ++m_channelAt;
            if (m_channelAt >= m_channels.size())
                return false;
            const QPointer<CChannelObject> channel = m_channels[m_channelAt];
            const int index = UpstreamIndex(channel);
            CSnmpListBox *list = List(kUpstreamList);
            const int at = FindIndexedRow(list, index);
            // A channel without an upstream row is reported and skipped while the step stays
            // Upstream, so its extension row is not set either.
            if (at < 0) {
                ReportSkipped(channel, index);
                ++m_channelAt;
                break;
            }
            // Set before SetRows, so the extension step follows whether or not this row needed a
            // SET.
            m_step = Step::Extension;
            QString row = list->GetText(at);
            row = WithRowCell(row, kFrequencyCell, m_values.frequency);
            row = WithRowCell(row, kWidthCell, m_values.width);
            row = WithRowCell(row, kSlotSizeCell, m_values.slotSize);
            if (SetRows(list, {row})) {
                // The channel object takes the new values only once this SET is answered. A
                // time-out or error stops the sequence before the callback can run.
                m_onAnswered = [this, channel] {
                    if (!channel)
                        return;
                    channel->SetUpstreamFrequency(m_values.frequency);
                    channel->SetUpstreamWidth(m_values.width);
                    channel->SetSlotSize(m_values.slotSize);
                };
                return true;
            }
            break;
        }
        case Step::Extension: {
            m_step = Step::Upstream;
            // This step consumes the channel: m_channelAt advances whatever the outcome.
            const QPointer<CChannelObject> channel = m_channels[m_channelAt++];
            if (!channel)
                break;
            const int index = UpstreamIndex(channel);
            CSnmpListBox *list = List(kExtensionList);
            const int at = FindIndexedRow(list, index);
            // A missing extension row is reported, and the sequence goes on with the next
            // channel's upstream row.
            if (at < 0) {
                ReportSkipped(channel, index);
                break;
            }
            if (SetRows(list, {WithRowCell(list->GetText(at), kPowerCell, m_values.powerLevel)})) {
                m_onAnswered = [this, channel] {
                    if (channel)
                        channel->SetInputPowerLevel(m_values.powerLevel);
                };
                return true;
            }
            break;
        }
        }
    }
}

QString CRfQuickConfigDlg::TimeoutText() const
{
    return QStringLiteral("Timed out while communicating with the CTV.");
}

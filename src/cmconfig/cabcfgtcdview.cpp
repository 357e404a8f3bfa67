/*
 * Edits the first service provider descriptor of the configuration's telephony channel descriptor
 * on a form page gated by a check box. OnLoad fills the fields from the members whose flag bits
 * are set, checks the box when any of them is set, and snapshots Values into m_saved. OnStore
 * validates every field, then writes back only when IsChanged reports a difference, setting or
 * clearing each member's bit and recounting spd_count. Unchecking the box clears and disables the
 * fields and at once takes descriptor 0 out of use; m_clearedByBox makes the next store count as a
 * change. Descriptors after the first are only counted, never edited.
 */
#include "cmconfig/cabcfgtcdview.h"

#include "cmconfig/cabcfgdoc.h"
#include "comm/snmputility.h"
#include "platform/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The position in this table is the stored pppauth value: Negotiate 0, PAP 1, CHAP 2.
const char *const kPppNames[] = {"Negotiate", "PAP", "CHAP"};

QString pppName(uint8_t value)
{
    // Any other stored value is shown as "NotSet".
    return value < 3 ? QString::fromLatin1(kPppNames[value]) : QStringLiteral("NotSet");
}

uint8_t pppValue(const QString &name)
{
    for (uint8_t i = 0; i < 3; ++i)
        if (name == QLatin1String(kPppNames[i]))
            return i;
    // Unknown text, including "NotSet", maps to 3, which pppName shows as "NotSet" again, so that
    // choice survives a store and reload.
    return 3;
}
} // namespace

CCabCfgTCDView::CCabCfgTCDView(CCabCfgFrame *frame, QWidget *parent) : CCabCfgFormView(frame, parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    m_enable = AddCheck(grid, 1187, QStringLiteral("Enable Telephony Channel Descriptor Data Entry Fields"));
    m_isp = AddEdit(grid, 1194, QStringLiteral("ISP Name "), 20);
    m_phone1 = AddEdit(grid, 1195, QStringLiteral("Primary Dial In Number"));
    m_phone2 = AddEdit(grid, 1196, QStringLiteral("Backup Phone #1"));
    m_phone3 = AddEdit(grid, 1197, QStringLiteral("Backup Phone # 2"));
    m_connection = AddEdit(grid, 1188, QStringLiteral("Connection"));
    m_user = AddEdit(grid, 1190, QStringLiteral("Login Username"));
    m_password = AddEdit(grid, 1191, QStringLiteral("Login Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_dhcp = AddEdit(grid, 1189, QStringLiteral("DHCP"));
    m_realm = AddEdit(grid, 1193, QStringLiteral("Radius Realm"));
    m_ppp = new QComboBox(this);
    // The combo is editable with NoInsert, so currentText returns typed text without adding it to
    // the list. The list's order does not matter because pppValue matches by name.
    m_ppp->setEditable(true);
    m_ppp->setInsertPolicy(QComboBox::NoInsert);
    m_ppp->addItems({QStringLiteral("CHAP"), QStringLiteral("Negotiate"), QStringLiteral("NotSet"), QStringLiteral("PAP")});
    setControlId(m_ppp, 1198);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("PPP"), this), row, 0);
    grid->addWidget(m_ppp, row, 1);
    m_demandDial = AddEdit(grid, 1192, QStringLiteral("Demand Dial Time"));
    auto *group = new QGroupBox(QStringLiteral("Vendor Specific Options"), this);
    auto *vendor = new QGridLayout(group);
    outer->addWidget(group);
    outer->addStretch(1);
    m_dhcpAddress = AddEdit(vendor, 1199, QStringLiteral("DHCP Address"));
    m_hops = AddEdit(vendor, 1201, QStringLiteral("Distance to DHCP\nServer (in Hops)"));
    m_factory = AddEdit(vendor, 1202, QStringLiteral("Factory Flag"));
    connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnableClicked(); });
    // A new page starts with cleared defaults and disabled fields until OnLoad runs.
    ClearFields();
    DisableFields();
}

QStringList CCabCfgTCDView::Values() const
{
    // OnStore's edited check reads m_saved by these positions (isp 2, phones 3 to 5, user 7,
    // password 8, realm 10), so reordering this list means updating those indices.
    return {m_enable->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
            m_factory->text(), m_isp->text(), m_phone1->text(), m_phone2->text(), m_phone3->text(),
            m_connection->text(), m_user->text(), m_password->text(), m_dhcp->text(), m_realm->text(),
            m_ppp->currentText(), m_dhcpAddress->text(), m_hops->text(), m_demandDial->text()};
}

bool CCabCfgTCDView::IsChanged() const
{
    // A box-cleared page counts as changed even when its fields match the snapshot.
    return m_clearedByBox || Values() != m_saved;
}

void CCabCfgTCDView::EnableFields()
{
    for (QWidget *w : {static_cast<QWidget *>(m_factory), static_cast<QWidget *>(m_isp), static_cast<QWidget *>(m_phone1),
                       static_cast<QWidget *>(m_phone2), static_cast<QWidget *>(m_phone3), static_cast<QWidget *>(m_connection),
                       static_cast<QWidget *>(m_user), static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_dhcp),
                       static_cast<QWidget *>(m_realm), static_cast<QWidget *>(m_ppp), static_cast<QWidget *>(m_dhcpAddress),
                       static_cast<QWidget *>(m_hops), static_cast<QWidget *>(m_demandDial)})
        w->setEnabled(true);
}

void CCabCfgTCDView::DisableFields()
{
    EnableFields();
    // Disables every child with a positive controlId except the check box, so labels and the group
    // box stay enabled.
    for (QWidget *w : findChildren<QWidget *>())
        if (w != m_enable && controlId(w) > 0)
            w->setEnabled(false);
}

void CCabCfgTCDView::ClearFields()
{
    m_enable->setChecked(false);
    for (QLineEdit *e : {m_isp, m_phone1, m_phone2, m_phone3, m_user, m_password, m_realm, m_dhcpAddress})
        e->clear();
    // Number fields get "0" rather than staying empty, because OnStore's range checks run on them
    // even while the box is unchecked.
    for (QLineEdit *e : {m_factory, m_connection, m_dhcp, m_hops, m_demandDial})
        e->setText(QStringLiteral("0"));
    // An empty PPP text makes OnStore clear the PPP bit.
    m_ppp->setEditText(QString());
}

LRESULT CCabCfgTCDView::OnLoad()
{
    ClearFields();
    const conf_info &c = Conf();
    bool enabled = false;
    // Only descriptor 0 is shown; with spd_count 0 the page stays cleared and unchecked.
    if (c.tcd.spd_count > 0) {
        const spd_info &s = c.tcd.spd[0];
        struct Text
        {
            uint32_t bit;
            QLineEdit *edit;
            const char *field;
        };
        const Text texts[] = {{SPD_ISPNAME, m_isp, s.ispname},     {SPD_PHONE1, m_phone1, s.phone1},
                              {SPD_PHONE2, m_phone2, s.phone2},    {SPD_PHONE3, m_phone3, s.phone3},
                              {SPD_USERNAME, m_user, s.username},  {SPD_PASSWORD, m_password, s.password},
                              {SPD_REALM, m_realm, s.realm}};
        for (const Text &t : texts) {
            if (s.flags & t.bit) {
                // Text members are read with CFG_TEXT_SIZE as their bound.
                t.edit->setText(CfgFieldText(t.field, CFG_TEXT_SIZE));
                enabled = true;
            }
        }
        struct Number
        {
            uint32_t bit;
            QLineEdit *edit;
            quint32 value;
        };
        const Number numbers[] = {{SPD_FACTORY_DEFAULT, m_factory, s.factory_default}, {SPD_CONNMAX, m_connection, s.connmax},
                                  {SPD_DHCPAUTH, m_dhcp, s.dhcpauth},                 {SPD_DHCP_HOPS, m_hops, s.dhcp_hops},
                                  {SPD_INACTIVITY_TIMER, m_demandDial, s.inactivity_timer}};
        for (const Number &n : numbers) {
            if (s.flags & n.bit) {
                n.edit->setText(QString::number(n.value));
                enabled = true;
            }
        }
        if (s.flags & SPD_DHCPADDR) {
            m_dhcpAddress->setText(CfgAddressText(s.dhcpaddr));
            enabled = true;
        }
        if (s.flags & SPD_PPPAUTH) {
            m_ppp->setEditText(pppName(s.pppauth));
            enabled = true;
        }
    }
    // The box shows whether any of these bits was set, so a descriptor that has none of them loads
    // unchecked.
    m_enable->setChecked(enabled);
    if (enabled)
        EnableFields();
    else
        DisableFields();
    // The snapshot is taken after the fields are filled, so IsChanged compares against what was
    // read.
    m_saved = Values();
    m_clearedByBox = false;
    return 1;
}

LRESULT CCabCfgTCDView::OnStore()
{
    // The range checks of the number fields come first.
    struct Range
    {
        QLineEdit *edit;
        quint32 max;
    };
    // The bounds are: factory 0 to 1, connection 0 to 255, DHCP 0 to 1, hops 0 to 255, and demand
    // dial any 32-bit value. The trimmed text is what gets checked.
    const Range ranges[] = {{m_factory, 1}, {m_connection, 255}, {m_dhcp, 1}, {m_hops, 255}, {m_demandDial, 0xFFFFFFFFu}};
    for (const Range &r : ranges) {
        if (!CfgUnsigned(r.edit->text().trimmed(), r.max))
            return Refuse(r.edit, QStringLiteral("Please enter an integer between 0 and %1.").arg(r.max));
    }
    struct Limit
    {
        QLineEdit *edit;
        int bytes;
        const char *name;
    };
    const Limit limits[] = {{m_isp, 20, "ISP Name"},          {m_phone1, 127, "Primary Dial In Number"},
                            {m_phone2, 127, "Backup Phone #1"}, {m_phone3, 127, "Backup Phone # 2"},
                            {m_user, 127, "Login Username"},    {m_password, 127, "Login Password"},
                            {m_realm, 127, "Radius Realm"}};
    for (const Limit &l : limits) {
        // Limits count UTF-8 bytes, so a character such as "é" counts as 2.
        if (CfgUtf8Length(l.edit->text()) > l.bytes)
            return Refuse(l.edit, QStringLiteral("The %1 is too long. Maximum size is %2 characters.").arg(QLatin1String(l.name)).arg(l.bytes));
    }
    // The dereference relies on the range loop above having already accepted each of these fields'
    // trimmed text.
    const auto number = [](QLineEdit *e) { return *CfgUnsigned(e->text().trimmed()); };
    if (number(m_dhcp) > 1)
        return Refuse(m_dhcp, QStringLiteral("Invalid value specified for DHCP! Valid values are 0 or 1"));
    if (!m_dhcpAddress->text().isEmpty() && CheckOptionalIpAddress(m_dhcpAddress->text()) != 0)
        return Refuse(m_dhcpAddress, QStringLiteral("Invalid DHCP IP address specified"));
    if (number(m_factory) > 1)
        return Refuse(m_factory, QStringLiteral("Invalid value specified ! Valid values are 0 or 1"));
    // Hops above 16 are refused here, although the range check allowed up to 255.
    if (number(m_hops) > 16)
        return Refuse(m_hops, QStringLiteral("Invalid hop count specified! Valid range is (1-16)"));

    // Leaving the page untouched leaves the descriptor as it was read.
    if (!IsChanged())
        return 1;
    conf_info &c = Conf();
    spd_info &s = c.tcd.spd[0];
    // The page shows the first descriptor only; the others stay.
    uint32_t others = 0;
    // For example, with spd[1] and spd[3] in use, others is 2, so spd_count becomes 3 when the box
    // is checked and 2 when it is not.
    for (int k = 1; k < CFG_MAX_SPD; ++k)
        others += (c.tcd.spd[k].flags & SPD_IN_USE) ? 1 : 0;
    const QStringList now = Values();
    auto edited = [&](QLineEdit *e, int index) {
        // A snapshot that is missing or of the wrong size, or a box-cleared page, treats every
        // text as edited, which forces it to be rewritten.
        return m_clearedByBox || m_saved.size() != now.size() || e->text() != m_saved[index];
    };
    if (m_enable->isChecked()) {
        // Factory default, connection, DHCP auth and hops are always written while the box is
        // checked, since their fields always hold a number.
        s.flags |= SPD_FACTORY_DEFAULT;
        s.factory_default = uint8_t(number(m_factory));
        struct Text
        {
            QLineEdit *edit;
            int index;
            uint32_t bit;
            char *field;
        };
        const Text texts[] = {{m_isp, 2, SPD_ISPNAME, s.ispname},     {m_phone1, 3, SPD_PHONE1, s.phone1},
                              {m_phone2, 4, SPD_PHONE2, s.phone2},    {m_phone3, 5, SPD_PHONE3, s.phone3},
                              {m_user, 7, SPD_USERNAME, s.username},  {m_password, 8, SPD_PASSWORD, s.password},
                              {m_realm, 10, SPD_REALM, s.realm}};
        for (const Text &t : texts) {
            const QString text = t.edit->text();
            if (text.isEmpty()) {
                // An empty field drops its bit; the member's bytes in the record stay as they
                // were.
                s.flags &= ~t.bit;
                continue;
            }
            // A text left as loaded keeps the record's bytes.
            if (edited(t.edit, t.index) || !(s.flags & t.bit))
                CfgSetField(t.field, CFG_TEXT_SIZE, text);
            s.flags |= t.bit;
        }
        s.flags |= SPD_CONNMAX;
        s.connmax = uint8_t(number(m_connection));
        s.flags |= SPD_DHCPAUTH;
        s.dhcpauth = uint8_t(number(m_dhcp));
        const QString ppp = m_ppp->currentText();
        if (ppp.isEmpty()) {
            s.flags &= ~uint32_t(SPD_PPPAUTH);
        } else {
            s.flags |= SPD_PPPAUTH;
            s.pppauth = pppValue(ppp);
        }
        if (m_dhcpAddress->text().isEmpty()) {
            s.flags &= ~uint32_t(SPD_DHCPADDR);
        } else {
            s.flags |= SPD_DHCPADDR;
            s.dhcpaddr = CfgAddressValue(m_dhcpAddress->text());
        }
        // SPD_VSO is set together with the hop count.
        s.flags |= SPD_DHCP_HOPS | SPD_VSO;
        s.dhcp_hops = uint8_t(number(m_hops));
        const quint32 dial = number(m_demandDial);
        // A demand dial time of 0 is stored as an absent inactivity timer, not as the value 0.
        if (dial) {
            s.flags |= SPD_INACTIVITY_TIMER;
            s.inactivity_timer = dial;
        } else {
            s.flags &= ~uint32_t(SPD_INACTIVITY_TIMER);
        }
        // The count is recomputed rather than incremented, so storing an already counted
        // descriptor again does not inflate spd_count.
        c.tcd.spd_count = others + 1;
        s.flags |= SPD_IN_USE;
    } else {
        c.tcd.spd_count = others;
        // Unchecking clears SPD_IN_USE, SPD_INACTIVITY_TIMER and the bits in 0x3FFF, but leaves
        // the member values in place.
        s.flags &= ~uint32_t(0x3FFF | SPD_IN_USE | SPD_INACTIVITY_TIMER);
    }
    SetModified(true);
    // Later stores compare with what the record now holds.
    m_saved = now;
    m_clearedByBox = false;
    return 1;
}

void CCabCfgTCDView::OnEnableClicked()
{
    // Checking the box only enables the fields; the record changes at the next store.
    if (m_enable->isChecked()) {
        EnableFields();
        return;
    }
    ClearFields();
    DisableFields();
    m_clearedByBox = true;
    conf_info &c = Conf();
    // The count drops only when descriptor 0 was marked in use, so unchecking twice does not lower
    // it twice.
    if (c.tcd.spd_count > 0 && (c.tcd.spd[0].flags & SPD_IN_USE))
        --c.tcd.spd_count;
    // The record is changed at once, not at the next store.
    c.tcd.spd[0].flags &= ~uint32_t(SPD_IN_USE);
}

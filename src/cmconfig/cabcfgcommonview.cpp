/*
 * Edits the record's single-valued options. OnLoad copies each value whose flag bit is set in
 * conf_info into a field and snapshots all fields in m_saved. OnStore checks every field and stops
 * at the first refusal, before anything is written. It then writes back only the fields whose text
 * differs from that snapshot, setting or clearing each option's flag bit by whether the field is
 * empty. Values() fixes the index of each field, and both IsChanged and the edited test in OnStore
 * rely on that order.
 */
#include "cmconfig/cabcfgcommonview.h"

#include "cmconfig/cabcfgdoc.h"
#include "comm/snmputility.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <cstring>

CCabCfgCommonView::CCabCfgCommonView(CCabCfgFrame *frame, QWidget *parent) : CCabCfgFormView(frame, parent)
{
    auto *grid = new QGridLayout(this);
    m_frequency = AddEdit(grid, 1175, QStringLiteral("Downstream Frequency (Hz) "));
    m_channel = AddEdit(grid, 1176, QStringLiteral("Upstream Channel ID "));
    m_access = AddCheck(grid, 1178, QStringLiteral("Network Access"));
    // The limits 8, 127 and 64 passed here match the lengths OnStore checks for the vendor ID, the
    // file name and the secret.
    m_vendor = AddEdit(grid, 1177, QStringLiteral("Vendor ID (Format XX:XX:XX)"), 8);
    m_fileName = AddEdit(grid, 1179, QStringLiteral("Software File Name"), 127);
    m_server = AddEdit(grid, 1180, QStringLiteral("TFTP Server IP Address"));
    m_maxCpe = AddEdit(grid, 1183, QStringLiteral("Maximum Number of CPE's"));
    m_secret = AddEdit(grid, 1181, QStringLiteral("Shared Secret "), 64);
    m_secret->setEchoMode(QLineEdit::Password);
    m_cpeAddress = AddEdit(grid, 1182, QStringLiteral("CPE IP Address"));
    // The CPE address stays hidden and disabled, yet OnLoad and OnStore still carry its value as
    // index 7 of Values().
    m_cpeAddress->setEnabled(false);
    m_cpeAddress->hide();
    grid->setRowStretch(grid->rowCount(), 1);
}

// The frame calls this for the general page only when the window is built; OnConfigItemSelected
// skips it, so returning to this page does not reset the file.
void CCabCfgCommonView::OnInitialUpdate()
{
    if (GetFrame())
        GetFrame()->NewFile();
}

int CCabCfgCommonView::CheckIpAddress(const QString &text)
{
    return ::CheckIpAddress(text);
}

bool CCabCfgCommonView::IsVendorIdFormat(const QString &text)
{
    // Example: "00:1A:2B" passes, while "001:A2:B" fails on the colon positions. OnStore checks
    // the hex digits separately.
    return text.size() == 8 && text[2] == QLatin1Char(':') && text[5] == QLatin1Char(':') && text.count(QLatin1Char(':')) == 2;
}

QString CCabCfgCommonView::FormatHexBytes(const uint8_t *bytes, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

void CCabCfgCommonView::ParseVendorId(const QString &text, uint8_t out[3])
{
    // Reads the pairs at offsets 0, 3 and 6, so "0A:FF:01" yields 0x0A, 0xFF, 0x01. A pair that is
    // not hex becomes 0, so callers check the format first.
    for (int j = 0; j < 3; ++j)
        out[j] = uint8_t(text.mid(3 * j, 2).toUInt(nullptr, 16));
}

QStringList CCabCfgCommonView::Values() const
{
    // The order here is what the edited() indexes in OnStore mean: 0 frequency, 1 file name, 2
    // channel, 3 vendor, 4 maximum CPE, 5 access, 6 secret, 7 CPE address, 8 server.
    return {m_frequency->text(), m_fileName->text(), m_channel->text(), m_vendor->text(), m_maxCpe->text(),
            m_access->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), m_secret->text(),
            m_cpeAddress->text(), m_server->text()};
}

bool CCabCfgCommonView::IsChanged() const
{
    return Values() != m_saved;
}

LRESULT CCabCfgCommonView::OnLoad()
{
    const conf_info &c = Conf();
    const uint32_t f = c.flags;
    m_frequency->setText(f & CFG_DS_FREQUENCY ? QString::number(c.ds_frequency) : QString());
    // The box is checked only when the option is present and nonzero, so a file without the option
    // shows an unchecked box.
    m_access->setChecked((f & CFG_NETWORK_ACCESS) && c.network_access);
    m_channel->setText(f & CFG_US_CHANNEL_ID ? QString::number(c.us_channel_id) : QString());
    m_vendor->setText(f & CFG_VENDOR_ID ? FormatHexBytes(c.vendor_id, 3) : QString());
    m_fileName->setText(f & CFG_SW_FILE ? CfgFieldText(c.sw_file, sizeof c.sw_file) : QString());
    m_cpeAddress->setText(f & CFG_CPE_IP ? CfgAddressText(c.cpe_ip[0]) : QString());
    m_server->setText(f & CFG_SW_SERVER ? CfgAddressText(c.sw_server) : QString());
    m_maxCpe->setText(f & CFG_MAX_CPE ? QString::number(c.max_cpe) : QString());
    // The secret is never shown; only what is typed here replaces it.
    m_secret->clear();
    // The snapshot is taken after the secret is cleared, so any typed secret counts as a change.
    m_saved = Values();
    return 1;
}

LRESULT CCabCfgCommonView::OnStore()
{
    const QString frequency = m_frequency->text(), channel = m_channel->text(), vendor = m_vendor->text(),
                  fileName = m_fileName->text(), server = m_server->text(), cpe = m_cpeAddress->text(),
                  maxCpe = m_maxCpe->text(), secret = m_secret->text();
    // Empty text is never outside, so blank fields pass and later clear their flag.
    auto outside = [](const QString &text, qint64 low, qint64 high) {
        const qint64 v = CfgLeadingNumber(text);
        return !text.isEmpty() && (v < low || v > high);
    };
    if (!cpe.isEmpty() && CheckIpAddress(cpe) != 0)
        return Refuse(m_cpeAddress, QStringLiteral("Invalid IP Address specified"));
    if (!server.isEmpty() && CheckIpAddress(server) != 0)
        return Refuse(m_server, QStringLiteral("Invalid IP Address specified"));
    if (outside(maxCpe, 1, 255))
        return Refuse(m_maxCpe, QStringLiteral("The valid range for maximum CPE's is (1-255)."));
    if (CfgUtf8Length(secret) > 64)
        return Refuse(m_secret, QStringLiteral("Shared secret value is too large. Maximum length of Shared Secret can be 64 characters."));
    if (outside(channel, 1, 255))
        return Refuse(m_channel, QStringLiteral("The valid range for UpChannel ID is (1-255)."));
    // The minus test catches text such as "-0", whose value lies in range although the text is
    // negative.
    if (outside(frequency, 0, 2147483647) || frequency.trimmed().startsWith(QLatin1Char('-')))
        return Refuse(m_frequency, QStringLiteral("The valid range for Downstream Frequency is (0-2147483647 Hz)."));
    if (!vendor.isEmpty() && !IsVendorIdFormat(vendor))
        return Refuse(m_vendor, QStringLiteral("Invalid data!. Please enter vendor id in HH:HH:HH format!"));
    if (!vendor.isEmpty() && !IsHexText(vendor))
        return Refuse(m_vendor, QStringLiteral("Vendor ID in Hex format is Invalid!"));
    if (CfgUtf8Length(fileName) > 127)
        return Refuse(m_fileName, QStringLiteral("CM Software upgrade file name is too large. Maximum size is 127 characters"));

    // Every check has passed; only from here on is the record changed.
    conf_info &c = Conf();
    const QStringList now = Values();
    // A field left as loaded keeps the record's bytes (a name need not be valid UTF-8).
    auto edited = [&](int index) { return m_saved.size() != now.size() || now[index] != m_saved[index]; };
    // Sets the bit when on is true and clears it otherwise; the other bits stay as they are.
    auto setFlag = [&c](uint32_t bit, bool on) { c.flags = on ? (c.flags | bit) : (c.flags & ~bit); };
    if (edited(0)) {
        setFlag(CFG_DS_FREQUENCY, !frequency.isEmpty());
        // The range check above keeps the value within int32_t, so the cast cannot wrap.
        if (!frequency.isEmpty())
            c.ds_frequency = int32_t(CfgLeadingNumber(frequency));
    }
    // An unchecked box over a file without the option is no decision: the save asks for one
    // rather than deny the modem.
    if ((c.flags & CFG_NETWORK_ACCESS) || edited(5)) {
        // Once the flag is set, the box's state is always written, checked or not. Leaving the
        // flag clear makes CCabCfgFrame::CheckNetworkAccess stop the save.
        setFlag(CFG_NETWORK_ACCESS, true);
        c.network_access = m_access->isChecked() ? 1 : 0;
    }
    if (edited(2)) {
        setFlag(CFG_US_CHANNEL_ID, !channel.isEmpty());
        if (!channel.isEmpty())
            c.us_channel_id = uint8_t(CfgLeadingNumber(channel));
    }
    if (edited(3)) {
        // Cleared first, so removing the ID leaves zero bytes rather than the old ones.
        std::memset(c.vendor_id, 0, sizeof c.vendor_id);
        setFlag(CFG_VENDOR_ID, !vendor.isEmpty());
        if (!vendor.isEmpty())
            ParseVendorId(vendor, c.vendor_id);
    }
    if (edited(1)) {
        CfgSetField(c.sw_file, sizeof c.sw_file, fileName);
        setFlag(CFG_SW_FILE, !fileName.isEmpty());
    }
    if (edited(8)) {
        c.sw_server = server.isEmpty() ? 0 : CfgAddressValue(server);
        setFlag(CFG_SW_SERVER, !server.isEmpty());
    }
    if (edited(7)) {
        c.cpe_ip[0] = cpe.isEmpty() ? 0 : CfgAddressValue(cpe);
        setFlag(CFG_CPE_IP, !cpe.isEmpty());
    }
    // An empty secret field keeps the document's secret, so loading this page and storing it again
    // never wipes it.
    if (!secret.isEmpty() && GetDocument())
        GetDocument()->SetSharedSecret(secret.toUtf8());
    if (edited(4)) {
        setFlag(CFG_MAX_CPE, !maxCpe.isEmpty());
        if (!maxCpe.isEmpty())
            c.max_cpe = uint8_t(CfgLeadingNumber(maxCpe));
    }
    // Compared with the snapshot before it is replaced below; a page with no change leaves the
    // modified flag as it was.
    if (IsChanged())
        SetModified(true);
    // The record now holds what the page shows: later stores compare with it.
    m_saved = now;
    return 1;
}

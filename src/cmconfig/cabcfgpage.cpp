/*
 * Base widget of the editor's section pages, plus the text helpers their fields use. windowProc
 * turns the frame's two page messages into OnLoad and OnStore and answers 0 to any other message.
 * Pages reach the working record through Conf(), which goes through the frame, and report a failed
 * check with Refuse. The free functions convert between record fields and the text shown in
 * controls. Those fields are fixed-size NUL-terminated char arrays, raw byte strings,
 * network-order addresses and object identifiers.
 */
#include "cmconfig/cabcfgpage.h"

#include "cmconfig/cabcfgdoc.h"
#include "codec/berconv.h"
#include "codec/codecreport.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

CCabCfgFormView::CCabCfgFormView(CCabCfgFrame *frame, QWidget *parent) : QWidget(parent), m_frame(frame) {}

LRESULT CCabCfgFormView::windowProc(UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CFG_PAGE_LOAD)
        return OnLoad();
    if (msg == WM_CFG_PAGE_STORE)
        return OnStore();
    return 0;
}

CCabCfgDoc *CCabCfgFormView::GetDocument() const
{
    return m_frame ? m_frame->GetDocument() : nullptr;
}

conf_info &CCabCfgFormView::Conf() const
{
    // Unlike GetDocument and SetModified, this does not check m_frame, so a page must have a frame
    // before it touches the record.
    return m_frame->GetConfig()->conf;
}

void CCabCfgFormView::SetModified(bool modified)
{
    if (m_frame)
        m_frame->SetModified(modified);
}

LRESULT CCabCfgFormView::Refuse(QWidget *control, const QString &message)
{
    // The message box is modal, so focus moves and the error code is set only after the user
    // closes it.
    messageBox(this, message, QString(), MB_OK);
    if (control)
        control->setFocus();
    if (m_frame)
        m_frame->SetErrorCode(1);
    return 0;
}

QLineEdit *CCabCfgFormView::AddEdit(QGridLayout *grid, int id, const QString &label, int maxLength)
{
    const int row = grid->rowCount();
    auto *edit = new QLineEdit(this);
    edit->setMaxLength(maxLength);
    setControlId(edit, id);
    auto *text = new QLabel(label, this);
    // The buddy lets the label's mnemonic put the focus on the edit.
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QCheckBox *CCabCfgFormView::AddCheck(QGridLayout *grid, int id, const QString &label)
{
    auto *box = new QCheckBox(label, this);
    setControlId(box, id);
    // A check box spans both columns, since it has no separate label.
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    return box;
}

qint64 CfgLeadingNumber(const QString &text)
{
    return leadingNumber(text);
}

bool CfgAllDigits(const QString &text)
{
    // Empty text fails here, so CfgUnsigned never takes an empty field as a value.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<quint32> CfgUnsigned(const QString &text, quint32 max)
{
    if (!CfgAllDigits(text))
        return std::nullopt;
    // Digits only rule out signs and spaces, so the leading number is the whole text; e.g. "0042"
    // gives 42, while "300" with max 255 gives nothing.
    const qint64 v = leadingNumber(text);
    if (v < 0 || v > qint64(max))
        return std::nullopt;
    return quint32(v);
}

int CfgUtf8Length(const QString &text)
{
    return int(text.toUtf8().size());
}

QString CfgFieldText(const char *field, size_t size)
{
    // strnlen stops at size, so a field filled to its last byte without a NUL is still read only
    // within the array.
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

void CfgSetField(char *field, size_t size, const QString &text)
{
    // Zeroing first pads the field and, with at most size-1 bytes copied, always leaves a NUL;
    // e.g. size 4 and "abcdef" store "abc".
    std::memset(field, 0, size);
    const QByteArray bytes = text.toUtf8();
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), size - 1));
}

QString CfgCellText(const char *bytes, size_t length)
{
    QString out;
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x7F)
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString CfgAddressText(uint32_t networkOrder)
{
    uint8_t b[4];
    std::memcpy(b, &networkOrder, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

uint32_t CfgAddressValue(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    uint8_t b[4] = {};
    // Parts missing from the text leave their octets 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        b[i] = uint8_t(parts[i].toUInt());
    uint32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

bool CfgOidEncodes(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The limit leaves room for the NUL of a CFG_TEXT_SIZE record field.
    if (bytes.isEmpty() || bytes.size() >= CFG_TEXT_SIZE)
        return false;
    uint8_t ber[CFG_TEXT_SIZE * 2];
    CodecReport quiet;
    CodecReportScope scope(&quiet);
    // Only a positive result counts; the encoded bytes are thrown away.
    return convert_oid_to_asn1(std::string_view(bytes.constData(), size_t(bytes.size())), ber, sizeof ber) > 0;
}

// What the configuration-file editor's section pages share: the page protocol with the frame,
// refusals, and the small text rules of their fields.
#pragma once

#include "codec/cfgrecord.h"
#include "platform/winmsg.h"

#include <QString>
#include <QWidget>
#include <optional>

class CCabCfgFrame;
class CCabCfgDoc;
class QCheckBox;
class QGridLayout;
class QLineEdit;

// A page in the right pane. The frame sends WM_CFG_PAGE_LOAD (fill the controls from the working
// record) and WM_CFG_PAGE_STORE (check them and write them back; a refusal shows its message, puts
// the focus on the field and tells the frame with SetErrorCode(1)).
class CCabCfgFormView : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    CCabCfgFormView(CCabCfgFrame *frame, QWidget *parent);
    // Runs once after the frame made the page.
    virtual void OnInitialUpdate() {}
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual LRESULT OnLoad() = 0;
    virtual LRESULT OnStore() = 0;

    CCabCfgFrame *GetFrame() const { return m_frame; }
    CCabCfgDoc *GetDocument() const;
    conf_info &Conf() const;
    void SetModified(bool modified);
    // Shows the message, puts the focus on the control, tells the frame; result 0.
    LRESULT Refuse(QWidget *control, const QString &message);

    // A labelled edit with its control id in the grid's next row.
    QLineEdit *AddEdit(QGridLayout *grid, int id, const QString &label, int maxLength = 32767);
    QCheckBox *AddCheck(QGridLayout *grid, int id, const QString &label);

private:
    CCabCfgFrame *m_frame;
};

// Decimal text as the editor reads it: the leading-number value (see numtext.h).
qint64 CfgLeadingNumber(const QString &text);
// Only the digits 0-9, at least one.
bool CfgAllDigits(const QString &text);
// The value of a text of digits only up to max; nothing otherwise.
std::optional<quint32> CfgUnsigned(const QString &text, quint32 max = 0xFFFFFFFFu);
// Bytes of a text as the codec receives them.
int CfgUtf8Length(const QString &text);
// A record text field (NUL-terminated within size) for display and back.
QString CfgFieldText(const char *field, size_t size);
void CfgSetField(char *field, size_t size, const QString &text);
// A byte string for a list cell: printable ASCII as it stands, other bytes as \xHH.
QString CfgCellText(const char *bytes, size_t length);
// Dotted text of an address held in network order, and back (the text was checked before).
QString CfgAddressText(uint32_t networkOrder);
uint32_t CfgAddressValue(const QString &dotted);
// The object identifier converts to BER (what the encoder will need) and fits a record field.
bool CfgOidEncodes(const QString &text);

// An edit control that knows what kind of text it holds: a parse style picks the characters that
// may be typed and the check the whole text must pass before it is sent to a device.
#pragma once

#include "comm/parsestyle.h"
#include "snmpui/snmpctrl.h"

#include <QObject>
#include <QRect>
#include <QString>

class QLineEdit;

// Scroll codes of a spin control.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;

struct ParsedEditRules
{
    quint16 style = PES_ALL;
    qint64 minimum = 0; // the range applies only when minimum and maximum differ
    qint64 maximum = 0;
    int maxLength = -1; // -1: no limit
    int minLength = 0;
};

// The outcome of the whole-text check.
struct ParsedEditVerdict
{
    bool ok = true;
    QString message;
    int badChar =
        -1; // the refused character's position (only it is selected), or -1: the whole text
    bool quiet = false; // message only: no focus change, no selection, no beep
};

// Whether the style lets this character be typed (anywhere; a signed number's '-' only first).
bool ParsedCharAccepted(quint16 style, QChar c);
// The check of a whole text; the first problem found.
ParsedEditVerdict CheckParsedText(const ParsedEditRules &rules, const QString &text);

class CParsedEdit : public QObject, public CSnmpControl
{
    Q_OBJECT
public:
    CParsedEdit();
    ~CParsedEdit() override;

    // Makes a new edit window; the low 16 bits of style are the parse style, the high 16 bits
    // window styles (WS_VISIBLE, WS_DISABLED, WS_GROUP).
    bool Create(quint32 style, const QRect &rect, QWidget *parent, int id);
    // Takes over the parent's existing edit with that id; false when it has none.
    bool SubclassEdit(int id, QWidget *parent, quint16 parseStyle);
    // Takes over an existing edit window.
    bool Attach(QLineEdit *edit);

    void SetParseStyle(quint16 style) { m_rules.style = style; }
    void SetRange(qint64 minimum, qint64 maximum)
    {
        m_rules.minimum = minimum;
        m_rules.maximum = maximum;
    }
    void SetMaxLength(int length) { m_rules.maxLength = length; }
    void SetMinLength(int length) { m_rules.minLength = length; }
    const ParsedEditRules &Rules() const { return m_rules; }

    // The whole-text check; explains a failure to the operator.
    bool Validate();

    QLineEdit *Edit() const;
    QString GetWindowText() const;
    void SetWindowText(const QString &text);
    // The edit's own modified flag.
    bool GetModify() const;
    void SetModify(bool modified);

    // A validating edit is not bound to an object; the bound edit says so.
    int snmpControlKind() const override { return 0; }

    // A typed character: true when it passes to the edit.
    bool OnChar(QChar c);
    // A spin control's line up or line down.
    void OnVScroll(int code);
    // A refused key or spin: beep and string 26.
    virtual void OnBadInput();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ParsedEditRules m_rules;
};

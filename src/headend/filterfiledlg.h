// "Filter File Name" (372): names a filter file of the CTV and edits its text. The text moves by
// TFTP in netascii, each transfer between an "add" and a "delete" set of the hidden action control;
// the dialog hands its row to the filter list only after a store that succeeded.
#pragma once

#include "snmpui/snmpdlg.h"

#include <QByteArray>
#include <QString>

class CSnmpComboBox;
class QPlainTextEdit;

// The text of a filter file between the wire (netascii: lines end CR LF, a lone CR travels as
// CR NUL, bytes are Latin-1) and the editor (lines end "\n"). Lossless for netascii as RFC 1350
// writes it.
QString FilterTextFromWire(const QByteArray &wire);
QByteArray FilterTextToWire(const QString &text);
// False when the text holds a character that Latin-1 has not.
bool FilterTextFitsWire(const QString &text);
// The editor's text with "\n" line ends, every character as typed (no blanks made of hard spaces).
QString FilterEditorText(const QPlainTextEdit *edit);

class CFilterFileDlg : public CSnmpDialog
{
public:
    enum Step { FetchPending = 10000, StorePending = 10001, Idle = 10002, FinishPending = 10003 };
    // The most a fetch takes; a longer file is refused, not cut.
    static constexpr qint64 kMaxText = 32000;

    explicit CFilterFileDlg(QWidget *parent = nullptr);

    void OnSave();
    void OnSnmpDone(int pduType) override;
    // A time-out or an error ends the step after the base dialog's message: the dialog is usable.
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    // The template has no OK button and Enter ends nothing: only the exchange closes with OK.
    void OnOK() override {}

    int GetStep() const { return m_step; }

protected:
    bool OnInitDialog() override;

private:
    CSnmpComboBox *Combo(int id) const;
    QPlainTextEdit *TextEdit() const;
    // Members to the controls (save false) or back (save true).
    void UpdateData(bool save);
    void EnableFields(bool enable);
    void EnableControl(int id, bool enable);
    // Selects the action, enables and marks it, shows the members and sets what is enabled.
    void StartAction(const QString &action);
    // One transfer; false with the client's error text.
    bool Fetch(QString &error);
    bool Store(QString &error);
    void UpdateSaveButton();
    void EndFailedStep();

    QString m_text;
    QString m_name;
    QString m_message;
    int m_step = Idle;

    // What the last good fetch read: its name, its bytes, and the text the editor showed of them,
    // so an unchanged text goes back byte for byte.
    QString m_readName;
    QByteArray m_readBytes;
    QString m_readText;
    // The file whose fetch failed: Save would write an empty text over it.
    QString m_unreadName;
};

// "Change SNMP Settings": the communities of the selected CTV and of the cable modems, each edit
// taking at most 15 typed characters; a longer community handed in is shown and kept whole.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CCtvSnmpSettings : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 10164;
    static constexpr int kMaxChars = 15;
    CCtvSnmpSettings(QWidget *parent, const QString &ctvRead, const QString &ctvReadWrite, const QString &cmRead,
                     const QString &cmReadWrite);

    QString GetCtvReadCommunity() const { return m_values[0]; }
    QString GetCtvReadWriteCommunity() const { return m_values[1]; }
    QString GetCmReadCommunity() const { return m_values[2]; }
    QString GetCmReadWriteCommunity() const { return m_values[3]; }

    // "Apply": a text typed longer than 15 characters is refused with the length message.
    void OnOK();

private:
    QString m_given[4];
    QString m_values[4];
    QLineEdit *m_edits[4];
};

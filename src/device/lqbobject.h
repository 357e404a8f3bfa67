// An upstream card in a slot of a CTV, and its upstream channels.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CChannelObject : public QObject
{
    Q_OBJECT
public:
    explicit CChannelObject(QObject *parent = nullptr);
    CChannelObject(const QString &cardName, const QString &channelNumber,
                   QObject *parent = nullptr);

    QString GetCardName() const { return m_cardName; }
    void SetCardName(const QString &name) { m_cardName = name; }
    QString GetChannelNumber() const { return m_channelNumber; }
    void SetChannelNumber(const QString &number) { m_channelNumber = number; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

    // Filled and read by the RF quick configuration; empty until its table walk has run.
    QString GetUpstreamWidth() const { return m_upstreamWidth; }
    void SetUpstreamWidth(const QString &t) { m_upstreamWidth = t; }
    QString GetInputPowerLevel() const { return m_inputPowerLevel; }
    void SetInputPowerLevel(const QString &t) { m_inputPowerLevel = t; }
    QString GetUpstreamFrequency() const { return m_upstreamFrequency; }
    void SetUpstreamFrequency(const QString &t) { m_upstreamFrequency = t; }
    QString GetSlotSize() const { return m_slotSize; }
    void SetSlotSize(const QString &t) { m_slotSize = t; }

private:
    QString m_cardName;
    QString m_channelNumber;
    bool m_active = false;
    bool m_selected = false;
    QString m_upstreamWidth;
    QString m_inputPowerLevel;
    QString m_upstreamFrequency;
    QString m_slotSize;
};

class CLQBObject : public QObject
{
    Q_OBJECT
public:
    explicit CLQBObject(QObject *parent = nullptr);
    // A card with channels "1" and "2"; the ident is stored as given, not split.
    CLQBObject(const QString &name, const QString &ident, QObject *parent = nullptr);
    ~CLQBObject() override;

    QString GetName() const { return m_name; }
    // The name without a copy, for look-ups while the card keeps it.
    QStringView NameView() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString GetIdent() const { return m_ident; }
    // Stores the ident and splits it at its first two blanks.
    void SetIdent(const QString &ident);
    // True once SetIdent split the ident into the versions.
    bool IsIdentSplit() const { return m_identSplit; }
    QString GetSoftwareVersion() const { return m_softwareVersion; }
    QString GetBootCodeVersion() const { return m_bootCodeVersion; }
    QString GetHardwareVersion() const { return m_hardwareVersion; }

    void ClearChannelFlags();
    void ActivateChannel(QStringView channel);
    void ActivateChannel(const QString &channel) { ActivateChannel(QStringView(channel)); }
    const QList<CChannelObject *> &GetChannelList() const { return m_channels; }

    void MarkRemoved() { m_removed = true; }
    bool IsRemoved() const { return m_removed; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

private:
    QString m_name;
    QString m_ident;
    QString m_softwareVersion;
    QString m_bootCodeVersion;
    QString m_hardwareVersion;
    bool m_identSplit = false;
    QList<CChannelObject *> m_channels;
    bool m_removed = false;
    bool m_selected = false;
};

// Splits text at its first two occurrences of sep: before the first, between, and the rest. A
// missing separator gives an empty part and leaves the rest whole for the next part.
void SplitThree(const QString &text, QChar sep, QString &first, QString &second, QString &rest);

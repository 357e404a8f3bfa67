// The general page: the single-valued options of the file and the shared secret.
#pragma once

#include "cmconfig/cabcfgpage.h"

#include <QStringList>

class QCheckBox;
class QLineEdit;

class CCabCfgCommonView : public CCabCfgFormView
{
    Q_OBJECT
public:
    CCabCfgCommonView(CCabCfgFrame *frame, QWidget *parent);
    // Starts a new file: the page exists from the window's creation.
    void OnInitialUpdate() override;

    // comm's strict address rule: 0 valid, -1 invalid.
    static int CheckIpAddress(const QString &text);
    // HH:HH:HH: eight characters, the colons at positions 2 and 5.
    static bool IsVendorIdFormat(const QString &text);
    static QString FormatHexBytes(const uint8_t *bytes, int count);
    static void ParseVendorId(const QString &text, uint8_t out[3]);

protected:
    LRESULT OnLoad() override;
    LRESULT OnStore() override;

private:
    QStringList Values() const;
    bool IsChanged() const;

    QLineEdit *m_frequency, *m_fileName, *m_channel, *m_vendor, *m_maxCpe, *m_secret, *m_cpeAddress, *m_server;
    QCheckBox *m_access;
    QStringList m_saved;
};

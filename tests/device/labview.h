// The text of a chassis-view file of one chassis, "Lab", for tests that poll its CTVs.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The CTVs as name, then target; one with no target has no communities and is never polled.
inline QByteArray labView(const QList<QPair<QString, QString>> &ctvs)
{
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs="
                      + QByteArray::number(ctvs.size()) + "\n";
    for (int i = 0; i < ctvs.size(); ++i)
        text += "CTV" + QByteArray::number(i + 1) + "=" + ctvs[i].first.toUtf8() + "\n";
    for (const auto &[name, target] : ctvs) {
        const QByteArray community = target.isEmpty() ? "" : "public";
        text += "[Lab_" + name.toUtf8() + "]\nIPADDRESS=" + target.toUtf8()
                + "\nRCOMMUNITY=" + community
                + "\nRWCOMMUNITY=" + (target.isEmpty() ? "" : "private") + "\nDEV_TYPE=2\n";
    }
    return text;
}

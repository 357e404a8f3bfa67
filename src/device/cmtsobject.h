// One chassis of a chassis view: a named group of CTVs.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CCtvObject;

class CCMTSObject : public QObject
{
    Q_OBJECT
public:
    explicit CCMTSObject(QObject *parent = nullptr);
    // A chassis of a chassis-view file: reads its devices at once.
    CCMTSObject(const QString &iniFile, const QString &name, QObject *parent = nullptr);
    ~CCMTSObject() override;

    void LoadDevices();
    // The count of devices the file names for the chassis, and the n-th of them (from 1), read
    // and added.
    int DeviceCountInFile() const;
    void LoadDevice(int n);
    // The first polls of every device.
    virtual void StartStatus();

    QString GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString GetIniFile() const { return m_iniFile; }
    void SetIniFile(const QString &path) { m_iniFile = path; }
    // The devices in file order, owned by the chassis.
    QList<CCtvObject *> &GetCtvList() { return m_devices; }
    const QList<CCtvObject *> &GetCtvList() const { return m_devices; }
    // Takes ownership of the device.
    void AddDevice(CCtvObject *device);
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }

private:
    QString m_name;
    QString m_iniFile;
    QList<CCtvObject *> m_devices;
    bool m_checked = false;
};

/*
 * Builds a chassis from a chassis-view file. The constructor reads NumberOfCtvs from the chassis's
 * section and adds one CTV per key CTV1, CTV2 and so on, each parented to the chassis and kept in
 * file order. StartStatus then starts each device's polls.
 */
#include "device/cmtsobject.h"

#include "device/ctvobj.h"
#include "platform/profile.h"

CCMTSObject::CCMTSObject(QObject *parent) : QObject(parent) {}

CCMTSObject::CCMTSObject(const QString &iniFile, const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_iniFile(iniFile)
{
    LoadDevices();
}

CCMTSObject::~CCMTSObject()
{
    // Devices go in list order, each with its collectors, before the chassis itself.
    const QList<CCtvObject *> devices = m_devices;
    // The list is emptied before the devices are deleted, so it never holds a deleted device.
    m_devices.clear();
    qDeleteAll(devices);
}

void CCMTSObject::LoadDevices()
{
    const int count = DeviceCountInFile();
    for (int j = 1; j <= count; ++j)
        LoadDevice(j);
}

int CCMTSObject::DeviceCountInFile() const
{
    return profile::readInt(m_iniFile, m_name, QStringLiteral("NumberOfCtvs"), 0);
}

void CCMTSObject::LoadDevice(int n)
{
    const QString device =
        profile::readString(m_iniFile, m_name, QStringLiteral("CTV%1").arg(n)).left(2047);
    AddDevice(new CCtvObject(m_iniFile, device, m_name));
}

void CCMTSObject::AddDevice(CCtvObject *device)
{
    device->setParent(this);
    m_devices.append(device);
}

void CCMTSObject::StartStatus()
{
    for (CCtvObject *device : m_devices)
        device->StartStatus();
}

// The small dialogs of the chassis-view model: a CTV's definition, a new chassis's name, the open
// chassis views to close, and a device's attributes. Plain dialogs without a session; an input
// error is a message box, then the focus goes to the control at fault and the dialog stays.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class CCMTSObject;
class CCtvObject;
class CProfileObject;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;

// What is wrong with an input: the message and the control to focus; no message when it is fine.
struct InputFault
{
    QString message;
    int control = 0;
    explicit operator bool() const { return !message.isEmpty(); }
};

// Device type of the radio group "Telco Return", "Two Way", "Three Way" (position 0, 1, 2; -1
// none): 1, 2, and 3 for any other position.
int DevTypeOfRadio(int radio);
int RadioOfDevType(int type);

// A CTV's fields as typed.
struct CtvDefinition
{
    QString chassis;
    QString name;
    QString address;
    QString community;
    int radio = -1;
};
// The checks of "CTV Properties Definition": the CTV being edited, or none for a new one.
InputFault CheckCtvDefinition(const CtvDefinition &in, const QList<CCMTSObject *> &chassis, const CCtvObject *edited);
// A new chassis's name against the chassis list.
InputFault CheckChassisName(const QString &name, const QList<CCMTSObject *> &chassis);

class CCtvDefinitionDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 10127;
    // The chassis list is not owned; ctv is the CTV to edit, or null to define a new one.
    CCtvDefinitionDlg(QWidget *parent, const QList<CCMTSObject *> &chassis, CCtvObject *ctv,
                      const QString &chassisName);

    QString GetName() const { return m_in.name; }
    QString GetCommunity() const { return m_in.community; }
    QString GetIPAddress() const { return m_in.address; }
    int GetDevType() const { return DevTypeOfRadio(m_in.radio); }
    QString GetChassisName() const { return m_in.chassis; }
    // The chosen chassis, found by the OK check.
    CCMTSObject *GetChassis() const { return m_chassis; }

    void OnOK();

private:
    void TakeFields();

    const QList<CCMTSObject *> &m_list;
    CCtvObject *m_ctv;
    CtvDefinition m_in;
    CCMTSObject *m_chassis = nullptr;
    QComboBox *m_chassisBox;
    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_community;
    QButtonGroup *m_type;
};

class CChassisNameDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 10126;
    CChassisNameDlg(QWidget *parent, const QList<CCMTSObject *> &chassis);
    QString GetName() const { return m_name; }
    void OnOK();

private:
    const QList<CCMTSObject *> &m_list;
    QLineEdit *m_edit;
    QString m_name;
};

class CProfileSelectionDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 10128;
    // One item per open chassis view, the last opened at the top; OK marks the ticked views.
    CProfileSelectionDlg(QWidget *parent, const QList<CProfileObject *> &views);
    QListWidget *List() const { return m_list; }
    void OnOK();

private:
    QListWidget *m_list;
};

class CDeviceEditDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 10065;
    explicit CDeviceEditDlg(QWidget *parent);

    int GetDeviceType() const { return m_type; }
    void SetDeviceType(int type);
    QString GetDeviceName() const { return m_name; }
    void SetDeviceName(const QString &name);
    QString GetIPAddress() const { return m_address; }
    void SetIPAddress(const QString &address);
    QString GetCommunity() const { return m_community; }
    void SetCommunity(const QString &community);
    bool GetPolling() const { return m_polling; }
    void SetPolling(bool on);
    bool GetRememberCommunity() const { return m_remember; }
    void SetRememberCommunity(bool on);

    void OnOK();

private:
    void ShowFields();

    int m_type = 2;
    QString m_name;
    QString m_address;
    QString m_community;
    bool m_polling = true;
    bool m_remember = true;
};

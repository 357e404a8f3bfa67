// "Login": a device chosen by address (from the host history), community and type. No command of
// the console opens it.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CLoginDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 515;
    explicit CLoginDlg(QWidget *parent);

    // 1 Telco Return, 2 Two way, 3 Three way; set before the dialog runs.
    int GetDeviceType() const { return m_type; }
    void SetDeviceType(int type);
    QString GetAddress() const { return m_address; }
    QString GetCommunity() const { return m_community; }
    bool GetRemember() const { return m_remember; }

    void OnOK();
    void OnDelete();

private:
    void TakeFields();
    void ShowDeviceType();

    int m_type = 0;
    QString m_address;
    QString m_community;
    bool m_remember = false;
    QComboBox *m_hosts;
    QLineEdit *m_communityEdit;
    QCheckBox *m_rememberBox;
};

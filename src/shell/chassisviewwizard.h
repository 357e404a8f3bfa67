// The chassis-view wizards: how many chassis, how many CTVs in each, then each chassis's name and
// each CTV's name, address, community and type in a tree, and the file to write. The first-run
// wizard and "Create Chassis View" differ only in their first page's text. The wizard owns the
// chassis it builds until the caller takes them.
#pragma once

#include "shell/chassistree.h"
#include "snmpui/wizardsheet.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class CCMTSObject;
class CCtvObject;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QTreeWidget;

// A count typed into a combo box: a decimal number from 1 to 1000, else -1.
int ParseWizardCount(const QString &text);
// The message of a count the pages refuse.
QString WizardCountMessage();

// The first page: the number of chassis.
class CNewProfile : public COptionPage
{
    Q_OBJECT
public:
    // templateId 10140 (first run) or 10150 (Create Chassis View).
    explicit CNewProfile(int templateId);
    void SetChassisList(QList<CCMTSObject *> *list) { m_list = list; }
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    QComboBox *CountBox() const { return m_count; }

private:
    QList<CCMTSObject *> *m_list = nullptr;
    QComboBox *m_count = nullptr;
};

// The second page: the number of CTVs of each chassis.
class CChassisDetails : public COptionPage
{
    Q_OBJECT
public:
    CChassisDetails();
    void SetChassisList(QList<CCMTSObject *> *list) { m_list = list; }
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    QComboBox *ChassisBox() const { return m_chassis; }
    QComboBox *CountBox() const { return m_count; }
    CCMTSObject *CurrentChassis() const { return m_current; }

private:
    void Fill();
    void ShowDeviceCount();
    // The typed count applied to the current chassis; false (with the message) when refused.
    bool ApplyDeviceCount();
    void OnSelChangeChassis();

    QList<CCMTSObject *> *m_list = nullptr;
    QComboBox *m_chassis = nullptr;
    QComboBox *m_count = nullptr;
    CCMTSObject *m_current = nullptr;
    bool m_filling = false;
};

// The third page: every chassis and CTV in a tree, the fields of the one selected, and the file.
class CCtvDetails : public COptionPage, public CChassisTreeObserver
{
    Q_OBJECT
public:
    CCtvDetails();
    ~CCtvDetails() override;
    void SetChassisList(QList<CCMTSObject *> *list) { m_list = list; }
    // Paths of the open chassis views: the new view may not be written over one of them.
    void SetOpenChassisViews(const QStringList &paths) { m_openViews = paths; }
    QString GetFileName() const { return m_path; }

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void OnBrowse();

    CChassisTree &Tree() { return m_tree; }
    QObject *CurrentObject() const { return m_current; }
    // The checks of the object shown, run when it is left and at Finish.
    bool ValidateCurrent();
    bool HasValidDevice() const;
    void RemoveEmptyDevices();

    void OnCaretChanged(CChassisTreeItem *item) override;

private:
    void FillTree();
    void OnTreeSelChanged(CChassisTreeItem *item);
    void EnableDeviceFields(bool on);
    void EnableChassisFields(bool on);
    void LoadDeviceFields(const CCtvObject *device);
    void LoadChassisFields(const CCMTSObject *chassis);
    void ClearFields();
    // The file the view goes to may be written: not an open view, and not an existing file
    // unless the operator agrees.
    bool MayWriteFile();

    QList<CCMTSObject *> *m_list = nullptr;
    QStringList m_openViews;
    CChassisTree m_tree;
    CChassisTreeBinding m_binding{&m_tree};
    QTreeWidget *m_control = nullptr;
    QPointer<QObject> m_current;
    QString m_path;
    QString m_browsedPath; // chosen in the file dialog, which asked about replacing it
    bool m_selecting = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_community = nullptr;
    QLineEdit *m_chassisName = nullptr;
    QLineEdit *m_pathEdit = nullptr;
    QButtonGroup *m_type = nullptr;
    QList<QWidget *> m_deviceFields;
    QList<QWidget *> m_chassisFields;
};

// "Create Chassis View" (first page 10150); CProfileWizard is the first-run wizard (10140).
class CChassisViewWizard : public CWizardSheet
{
    Q_OBJECT
public:
    CChassisViewWizard(int captionId, QWidget *parent, int firstPage, int firstTemplate = 10150);
    ~CChassisViewWizard() override;

    QList<CCMTSObject *> *GetChassisList() { return &m_chassis; }
    // The chassis built, handed over to the caller (the wizard keeps none).
    QList<CCMTSObject *> TakeChassisList();
    QString GetFileName() const { return m_details->GetFileName(); }
    void SetOpenChassisViews(const QStringList &paths) { m_details->SetOpenChassisViews(paths); }

    CNewProfile *NewProfilePage() const { return m_first; }
    CChassisDetails *ChassisPage() const { return m_chassisPage; }
    CCtvDetails *DetailsPage() const { return m_details; }

private:
    QList<CCMTSObject *> m_chassis;
    CNewProfile *m_first;
    CChassisDetails *m_chassisPage;
    CCtvDetails *m_details;
};

class CProfileWizard : public CChassisViewWizard
{
    Q_OBJECT
public:
    CProfileWizard(int captionId, QWidget *parent, int firstPage) : CChassisViewWizard(captionId, parent, firstPage, 10140) {}
};

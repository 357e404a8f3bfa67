// The section tree at the left of the configuration-file editor.
#pragma once

#include "shell/configmenuview.h"

class QTreeWidgetItem;

class CCabCfgMenuview : public CConfigMenuView
{
    Q_OBJECT
public:
    explicit CCabCfgMenuview(Document *document, QWidget *parent = nullptr);

    // The base's creation, then the editor's heading.
    int OnCreate() override;
    void FillTree() override;
    // Remembers the focused item.
    void OnInitialUpdate();
    // Enter and double click: the base's selection, then back to the remembered item when the
    // frame refused the change.
    LRESULT OnSelectItemChecked(QTreeWidgetItem *item);
    // The frame refused the section change: the item of the page still shown is selected again.
    void SetSelectionRefused(int refused, const QString &currentSection);
    int IsSelectionRefused() const { return m_refused; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *m_remembered = nullptr;
    int m_refused = 0;
};

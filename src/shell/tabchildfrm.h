#pragma once

#include "shell/tvmconfigfrm.h"

// A device frame whose whole client is a tab window, with the command toolbar; the Ping Periodic
// window's frame derives from it.
class CTabFrame : public CTVMFrame
{
    Q_OBJECT
public:
    explicit CTabFrame(QWidget *parent = nullptr);
    ~CTabFrame() override;

    bool OnCreateClient(const CCreateContext &context);
    CKORVELSEC3DTabWnd *GetTabWnd() const { return m_tabWnd.data(); }
    QWidget *GetActiveView() const override;
    void OnCommand(int id) override;
    bool IsCommandEnabled(int id) const override;

private:
    QPointer<CKORVELSEC3DTabWnd> m_tabWnd;
    QToolBar *m_toolBar = nullptr;
};


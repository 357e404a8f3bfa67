// The baseline-privacy page: the seven timers of TLV 17 behind a check box.
#pragma once

#include "cmconfig/cabcfgpage.h"

#include <array>

class QCheckBox;
class QLineEdit;

class CCabCfgBPrivacyView : public CCabCfgFormView
{
    Q_OBJECT
public:
    CCabCfgBPrivacyView(CCabCfgFrame *frame, QWidget *parent);
    void OnInitialUpdate() override;

    void EnableFields();
    void DisableFields();
    void ClearFields();

protected:
    LRESULT OnLoad() override;
    LRESULT OnStore() override;

private:
    void OnEnableClicked();
    bool IsChanged() const;
    void ShowFields();

    QCheckBox *m_enable;
    // Value-initialised to null pointers until the page builds its edits.
    std::array<QLineEdit *, 7> m_edits{};
    bool m_enabled = false;
    // Seven timer values, all zero at first; the saved copy below starts equal, just as
    // m_savedEnabled starts equal to m_enabled.
    std::array<quint32, 7> m_values{};
    bool m_savedEnabled = false;
    std::array<quint32, 7> m_saved{};
};

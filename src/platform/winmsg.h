// Window messages between the console's windows: synchronous send, queued post.
#pragma once

#include <QObject>
#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = unsigned int;

constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

// The console's own messages (numbers fixed, the settings file and peers never see them).
constexpr UINT WM_OPTIONPAGE_ACTIVATED = WM_USER + 101;
constexpr UINT WM_OPTIONPAGE_DEACTIVATING = WM_USER + 102;
constexpr UINT WM_REINIT_VIEW = WM_USER + 110;
constexpr UINT WM_CONFIG_ITEM_SELECTED = WM_USER + 111;
constexpr UINT WM_COLLECTION_TIMEOUT = WM_USER + 112;
constexpr UINT WM_SET_STATUS_TEXT = WM_USER + 113;
// To the connected-modems watch from itself, once its fill is done: wParam the modems shown.
constexpr UINT WM_CM_LIST_COUNT = WM_USER + 213;
// To the connected-modems watch: open the window of the modem whose MAC text wParam points to.
constexpr UINT WM_OPEN_CM_BY_MAC = WM_USER + 214;
// Between the configuration-file editor's frame and its current page: fill the controls from the
// record, and check the controls and write them into it.
constexpr UINT WM_CFG_PAGE_LOAD = WM_USER + 315;
constexpr UINT WM_CFG_PAGE_STORE = WM_USER + 316;
constexpr UINT WM_SELECT_UPSTREAM = WM_USER + 417;
// A SET to a modem was answered: wParam 1 when the answer carried an SNMP error, else 0.
constexpr UINT WM_MULTISET_DONE = WM_USER + 418;
constexpr UINT WM_TREE_CTV_SELECTED = WM_USER + 500;

// A window that handles messages. Widgets of the console inherit it beside their Qt base.
class MessageTarget
{
public:
    virtual ~MessageTarget() = default;
    virtual LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Calls the target's handler now; 0 when the target is null or handles no messages.
LRESULT sendMessage(QObject *target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Queues the message; it is delivered from the event loop, and dropped if the target is gone by then.
bool postMessage(QObject *target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

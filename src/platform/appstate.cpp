/*
 * The single AppState, made on first use, that every appState() call returns.
 */
#include "platform/appstate.h"

AppState &appState()
{
    static AppState state;
    return state;
}

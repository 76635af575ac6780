/*
 * Holds two process-wide session pointers that the setters merely replace, without freeing the old
 * session or locking.
 */
#include "fw_main_session.h"

namespace {
TDMSession *g_mainSession = nullptr;
TDMSession *g_secondSession = nullptr;
}

TDMSession *MainSession() { return g_mainSession; }
void SetMainSession(TDMSession *Session) { g_mainSession = Session; }
TDMSession *SecondSession() { return g_secondSession; }
void SetSecondSession(TDMSession *Session) { g_secondSession = Session; }

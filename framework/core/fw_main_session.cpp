#include "fw_main_session.h"

namespace {
TDMSession *g_mainSession = nullptr;
}

TDMSession *MainSession() { return g_mainSession; }
void SetMainSession(TDMSession *Session) { g_mainSession = Session; }

#pragma once
// The process-wide session the application logged in with. The login sets it;
// script functions, identifier scripts, rights and system helpers read it.
class TDMSession;

TDMSession *MainSession();
void SetMainSession(TDMSession *Session);

#pragma once
// The process-wide session the application logged in with. The login sets it;
// script functions, identifier scripts, rights and system helpers read it.
// The second session is another connection to the same database as the same
// user: background work (numbering of exports, notifications) commits there,
// apart from the transaction of the window the user works in.
class TDMSession;

TDMSession *MainSession();
void SetMainSession(TDMSession *Session);
// Null while none is open.
TDMSession *SecondSession();
void SetSecondSession(TDMSession *Session);

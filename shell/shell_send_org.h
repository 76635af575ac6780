#pragma once
// "SendOrg", the timer procedure that registers counterparties in chosen
// record states with the exchange web service: one password-protected
// archive per counterparty, kept in Archive\ when the service took it and in
// Error\ when it refused it. Problems and failures reach the user as internal
// messages.
#include "flow_proc_factory.h"
#include <QDomDocument>
#include <functional>

class TpdOrg;

// "0 = 0 and name in ( 'A','B')" for the state names "A,B"; quotes inside a
// name are doubled, so a name stays a value of the statement.
QString SendOrgStateFilter(const QString &StateNames);
// The document sent for Org: ORGS/ORG with its parameters; a counterparty
// without a GUID gets one (the caller saves it).
QDomDocument BuildSendOrgDocument(TpdOrg *Org, const QString &DbNum);
// Whether a service answer may name a record state: one plain word that
// holds "true", as the service answers a registration.
bool IsRegistrationAnswer(const QString &Answer);

bool SendOrg(TFlowTimerArgs &Args);
// Announces the user's pending internal messages; the window layer sets it.
std::function<void()> &AnnounceUserMessages();

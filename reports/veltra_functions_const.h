#pragma once
// TFunctionsConst: the script functions of the user's working context
// (category "Veltra"): the work date and period as the main session writes
// dates into SQL, and the identifiers of the user's responsible person,
// department, own organisation and base currency. Each call reads the
// values of that moment.
#include <QString>
#include <QVariant>

QVariant TFunctionsConstCallMethod(const QString &MethodName, const QVariantList &Args);

void RegisterConstFunctionsModule();
void UnregisterConstFunctionsModule();

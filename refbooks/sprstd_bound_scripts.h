#pragma once
// Lists of named SQL scripts whose variables reach the statement as bound
// parameters: the script refers to them as ":Name", and a typed text never
// becomes part of the SQL.
#include "fw_pd_list.h"

// A list of ListClass under Owner, one PDClass object per row of the script
// SQLName of PDClass's table. Whole numbers are bound as identifiers,
// fractional numbers as dates (TDateTime), the rest as text.
TPDList *CreateListByBoundScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                 const QString &SQLName, const QStringList &Names, const QVariantList &Values);

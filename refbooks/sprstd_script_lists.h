#pragma once
// Lists of any reference book made by the SQL script files of its table. The
// scripts build the statement's shape only: every value they are given is
// bound to the statement's parameter of the same name (":aName", ":aCityID"),
// so a typed text never becomes SQL text.
#include "fw_pd_list.h"

class QSqlQuery;

// Runs script SQLName of the table of PDClass on its mapper and gives the
// mapper's rows; Names and Values as below, except that the variables named
// in Numbers are bound as numbers (a quantity, an amount).
QSqlQuery *OpenBoundScript(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName,
                           const QStringList &Names, const QVariantList &Values, const QStringList &Numbers = {});
// The same for the script file File (a store name) run on the mapper of PDClass.
QSqlQuery *OpenBoundScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &File,
                               const QStringList &Names, const QVariantList &Values, const QStringList &Numbers = {});

// The PDClass objects of script SQLName ("SQL\<table>\<SQLName>.sql") in a
// new ListClass list under Owner; Names and Values are the script's
// variables and the statement's parameters alike: whole numbers are bound as
// identifiers, fractional ones as dates, the rest as text, and a variable the
// script wrote into the text itself is bound to nothing.
TPDList *CreateListByBoundScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                 const QString &SQLName, const QStringList &Names, const QVariantList &Values,
                                 const QStringList &Numbers = {});

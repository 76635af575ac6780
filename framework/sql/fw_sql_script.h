#pragma once
// SQL script files: small scripts that receive named variables and leave an
// SQL statement in their variable "Result". They live in the packed store as
// "SQL\<table>\<name>.sql", with "<name>.sqlib" (Firebird) and "<name>.sqlora"
// (other kinds) variants, and are opened through the mapper of a domain class.
#include "fw_pd_list.h"

class QSqlQuery;
class TDMSession;

// ParamNames and ParamValues: lists of equal length, or one name and one value.
// ExtraParams: name, value, name, value ... declared as strings.
QString RunSQLScriptFile(TDMSession *Session, const QString &FileName, const QVariant &ParamNames,
                         const QVariant &ParamValues, const QStringList &ExtraParams = {});
QString RunSQLScriptText(TDMSession *Session, const QString &ScriptText, const QVariant &ParamNames,
                         const QVariant &ParamValues, const QStringList &ExtraParams = {});

// The store name of script SQLName of PDClass for the session's kind.
QString FindSQLScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName);
// The same for the scripts of a table by its name.
QString FindSQLScriptFileOfTable(TDMSession *Session, const QString &Table, const QString &SQLName);

// With a DataSet the SQL runs on it and the result is null; without, the
// mapper's own dataset is returned.
QSqlQuery *OpenSQLScript(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName,
                         const QVariant &ParamNames, const QVariant &ParamValues, QSqlQuery *DataSet = nullptr);
QSqlQuery *OpenSQLScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &FileName,
                             const QVariant &ParamNames, const QVariant &ParamValues,
                             const QStringList &ExtraParams = {}, QSqlQuery *DataSet = nullptr);
QSqlQuery *OpenSQLScriptText(TDMSession *Session, const QMetaObject *PDClass, const QString &ScriptText,
                             const QVariant &ParamNames, const QVariant &ParamValues,
                             const QStringList &ExtraParams = {}, bool RunOnly = false);

// A new list of ListClass under Owner, one PDClass object per row of the script's SQL.
TPDList *CreateBySQLScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                           const QString &SQLName, const QVariant &ParamNames, const QVariant &ParamValues);
TPDList *CreateBySQLScriptFile(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                               const QString &FileName, const QVariant &ParamNames, const QVariant &ParamValues);

/*
 * Turns a script and a set of named values into SQL text and opens that SQL through the mapper of
 * a domain class. The script's values are declared as variables, the script is compiled and run,
 * and its variable Result is taken as the statement. The entry points differ in where the text
 * comes from: a store file, a file looked up by table and script name, or text passed in. The list
 * builders open the SQL first and then fill a new list from the same mapper, so that order must
 * stay.
 */
#include "fw_sql_script.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "veltra_error.h"
#include <QSqlQuery>

namespace {

// Variables go in before the compile, so the script text can refer to them by name. A compile
// error is thrown as EVeltraError and nothing is executed.
QString runScript(const QString &text, const QString &fileName, bool isFile, const QVariant &ParamNames,
                  const QVariant &ParamValues, const QStringList &ExtraParams)
{
    TfsScript script(fsGlobalUnit());
    script.setText(text);
    // Only a QVariantList or QStringList counts as several names. Otherwise the name is a single
    // one and ParamValues is handed over whole, so names "ID" with value 5 give one variable ID =
    // 5.
    if (ParamNames.typeId() == QMetaType::QVariantList || ParamNames.typeId() == QMetaType::QStringList) {
        const QVariantList names = ParamNames.toList();
        const QVariantList values = ParamValues.toList();
        // value(i) gives an invalid QVariant past the end, so a name without a value is still
        // declared; surplus values are ignored.
        for (int i = 0; i < names.size(); ++i)
            script.addVariable(names.at(i).toString(), QStringLiteral("Variant"), values.value(i));
    } else if (!ParamNames.toString().isEmpty()) {
        script.addVariable(ParamNames.toString(), QStringLiteral("Variant"), ParamValues);
    }
    // Steps over pairs and stops before an incomplete one: with three entries, i = 0 adds a
    // variable, and at i = 2 the test 3 < 3 ends the loop, leaving the last name out.
    for (int i = 0; i + 1 < ExtraParams.size(); i += 2)
        script.addVariable(ExtraParams.at(i), QStringLiteral("string"), ExtraParams.at(i + 1));
    if (!script.compile()) {
        const QString where = isFile ? QStringLiteral(" File: ") + fileName + QStringLiteral(" Position: ")
                                     : QStringLiteral(" File: Position: ");
        throw EVeltraError(script.errorMsg() + QLatin1Char(' ') + where + script.errorPos());
    }
    script.execute();
    return script.variableText(QStringLiteral("Result"));
}

// Checking first makes a missing file fail with its own name in the message.
QString storeText(const QString &FileName)
{
    if (!VeltraStore().Exists(FileName))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(FileName));
    return VeltraStore().GetText(FileName);
}

} // namespace

// FileName is used exactly as given, with no table folder or kind suffix added; a bare script name
// has to go through FindSQLScriptFile first.
QString RunSQLScriptFile(TDMSession *, const QString &FileName, const QVariant &ParamNames,
                         const QVariant &ParamValues, const QStringList &ExtraParams)
{
    return runScript(storeText(FileName), FileName, true, ParamNames, ParamValues, ExtraParams);
}

QString RunSQLScriptText(TDMSession *, const QString &ScriptText, const QVariant &ParamNames,
                         const QVariant &ParamValues, const QStringList &ExtraParams)
{
    return runScript(ScriptText, QString(), false, ParamNames, ParamValues, ExtraParams);
}

QString FindSQLScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName)
{
    return FindSQLScriptFileOfTable(Session, Session->GetDMObject(PDClass)->TableName(), SQLName);
}

// The variant for the session's kind wins over the common file. For table ORDERS and script List,
// a Firebird session tries SQL\ORDERS\List.sqlib and then SQL\ORDERS\List.sql; if neither exists,
// the error names the common file.
QString FindSQLScriptFileOfTable(TDMSession *Session, const QString &Table, const QString &SQLName)
{
    const QString path = QStringLiteral("SQL\\") + Table + QLatin1Char('\\') + SQLName + QStringLiteral(".sql");
    // Compares the exact class name, not the inheritance: a subclass with a meta-object of its own
    // would get the "ora" suffix.
    const bool firebird = qstrcmp(Session->metaObject()->className(), "TSDIBSession") == 0;
    const QString candidate = path + (firebird ? QStringLiteral("ib") : QStringLiteral("ora"));
    if (VeltraStore().Exists(candidate))
        return candidate;
    if (VeltraStore().Exists(path))
        return path;
    throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(path));
}

QSqlQuery *OpenSQLScriptFile(TDMSession *Session, const QMetaObject *PDClass, const QString &FileName,
                             const QVariant &ParamNames, const QVariant &ParamValues,
                             const QStringList &ExtraParams, QSqlQuery *DataSet)
{
    const QString sql = RunSQLScriptFile(Session, FileName, ParamNames, ParamValues, ExtraParams);
    TDMObject *dm = Session->GetDMObject(PDClass);
    if (DataSet) {
        dm->ExecSQL(DataSet, sql, FileName);
        return nullptr;
    }
    return dm->OpenSQL(sql, FileName);
}

QSqlQuery *OpenSQLScript(TDMSession *Session, const QMetaObject *PDClass, const QString &SQLName,
                         const QVariant &ParamNames, const QVariant &ParamValues, QSqlQuery *DataSet)
{
    return OpenSQLScriptFile(Session, PDClass, FindSQLScriptFile(Session, PDClass, SQLName), ParamNames,
                             ParamValues, {}, DataSet);
}

// With RunOnly the script still runs and its errors are still thrown, but its Result is dropped
// and no SQL is opened.
QSqlQuery *OpenSQLScriptText(TDMSession *Session, const QMetaObject *PDClass, const QString &ScriptText,
                             const QVariant &ParamNames, const QVariant &ParamValues,
                             const QStringList &ExtraParams, bool RunOnly)
{
    const QString sql = RunSQLScriptText(Session, ScriptText, ParamNames, ParamValues, ExtraParams);
    if (RunOnly)
        return nullptr;
    return Session->GetDMObject(PDClass)->OpenSQL(sql, QString());
}

namespace {
// The unique_ptr deletes the list if opening or loading throws. The callback must open its SQL on
// the PDClass mapper of the session it receives, because LoadFrom reads from that mapper.
TPDList *listFromOpenMapper(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                            const std::function<void(TDMSession *)> &open)
{
    std::unique_ptr<TPDList> l(TPDList::CreateFor(ListClass, Owner, PDClass, nullptr));
    open(l->Session());
    l->LoadFrom(PDClass, l->Session()->GetDMObject(PDClass));
    return l.release();
}
} // namespace

TPDList *CreateBySQLScript(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                           const QString &SQLName, const QVariant &ParamNames, const QVariant &ParamValues)
{
    // No DataSet is passed, so the rows land in the mapper's own dataset, where LoadFrom expects
    // them.
    return listFromOpenMapper(ListClass, Owner, PDClass, [&](TDMSession *s) {
        OpenSQLScript(s, PDClass, SQLName, ParamNames, ParamValues);
    });
}

TPDList *CreateBySQLScriptFile(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                               const QString &FileName, const QVariant &ParamNames, const QVariant &ParamValues)
{
    return listFromOpenMapper(ListClass, Owner, PDClass, [&](TDMSession *s) {
        OpenSQLScriptFile(s, PDClass, FileName, ParamNames, ParamValues);
    });
}

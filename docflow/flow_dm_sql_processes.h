/*
 * Declares the mappers of flow_process_in and flow_process_out. Both run their statements through
 * TSQLObject3 and offer their searches through the IDMProcessIn and IDMProcessOut interfaces. An
 * Open method leaves its rows in the mapper for the caller to read, so a second search on the same
 * mapper replaces the first result.
 */
#pragma once
// The mappers of business processes and their entries. Codes, class and form
// names reach the statements only as bound values; identifiers and numbers
// are written by the program.
#include "flow_pd_processes.h"
#include "fw_sql_object3.h"

class TSQLpdProcessIn : public TSQLObject3, public IDMProcessIn
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdProcessIn(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_process_in"); }
    // The key is plainly "id", though other tables refer to it as process_in_id or
    // flow_process_in_id.
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }

    void OpenByKod(const QString &Kod) override;
    // Uses the mapper's own data set, so a result opened earlier is lost.
    bool KodExists(const QString &Kod, TObjectID ExceptID) override;
    void OpenByTaskKod(const QString &TaskKod) override;
    void OpenByTreeNum(int TreeNum) override;
    void OpenByClass(const QString &PDClass) override;
    void OpenByClassAndForm(const QString &PDClass, const QString &Form) override;
    void OpenByClasses(const QStringList &PDClasses, int TreeNum) override;
    void OpenByTreeNumClassForm(int TreeNum, const QString &PDClass, const QString &Form,
                                const QString &Condition) override;
    // Extra is used only in mode 1. An identifier of 0 searches for a null column, not for the
    // number 0.
    void OpenForBlankOperation(const QString &Extra, TObjectID BlankFormID, int Mode, TObjectID TypeOperationOutID,
                               TObjectID TypeOperationID) override;

private:
    void bind(const char *Column, const QVariant &Value);
};

class TSQLpdProcessOut : public TSQLObject3, public IDMProcessOut
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdProcessOut(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_process_out"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }

    // GroupIDs is only read during the call; null switches the group filter off.
    void OpenByProcess(int TypeObject, TObjectID ProcessInID, bool OnlyEnabled,
                       const QList<TObjectID> *GroupIDs) override;
    // Kept copies of the entries go with every write.
    void InternalInsert(TPDObject *Obj) override;
    // The overrides only add the notice about changed entries; the writing stays with the base
    // class.
    void InternalUpdate(TPDObject *Obj) override;
    void InternalDelete(TPDObject *Obj) override;
};

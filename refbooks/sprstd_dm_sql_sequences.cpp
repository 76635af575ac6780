#include "sprstd_dm_sql_sequences.h"
#include "codepage.h"
#include <QSqlQuery>
#include <memory>

TdmSequences::TdmSequences(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdSequences::staticMetaObject;
    MapProperty(c, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    MapProperty(c, QStringLiteral("Val"), 0, 18, QString(), QStringLiteral("fvalue"));
    MapProperty(c, QStringLiteral("DefVal"), 0, 18, QString(), QStringLiteral("defvalue"));
    MapProperty(c, QStringLiteral("TypeObject.ValueIndex"), 0, 2, QString(), QStringLiteral("ftype"));
    MapProperty(c, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    MapProperty(c, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TdmSequences::SelectByName(const QString &Name)
{
    Params().ParamByName(QStringLiteral("name"))->Value = upperWin1251(Name);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(name)=:name"), nullptr, QStringLiteral("SelectByName"));
}

void TdmSequences::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    auto *s = static_cast<TpdSequences *>(Obj);
    s->SetStoredName(s->Name());
}

void TdmSequences::dropSharedRow(TPDObject *Obj)
{
    auto *s = static_cast<TpdSequences *>(Obj);
    if (s->StoredName().isEmpty())
        return;
    TSQLParams params;
    TSQLParam *name = params.Add(QStringLiteral("stored_name"));
    name->DataType = ftString;
    name->Value = upperWin1251(s->StoredName());
    std::unique_ptr<QSqlQuery> q(SQLSession()->CreateQuery());
    SQLSession()->ExecSQL(q.get(),
                          QStringLiteral("delete from sequences where upper(name)=:stored_name and (id is null or id<=0)"),
                          &params, nullptr);
    SQLSession()->ReleaseQuery(q.release());
    s->SetStoredName(QString());
}

void TdmSequences::InternalInsert(TPDObject *Obj)
{
    dropSharedRow(Obj);
    TSQLObject3::InternalInsert(Obj);
    static_cast<TpdSequences *>(Obj)->SetStoredName(static_cast<TpdSequences *>(Obj)->Name());
}

void TdmSequences::InternalUpdate(TPDObject *Obj)
{
    if (Obj->GetID() > 0) {
        TSQLObject3::InternalUpdate(Obj);
        return;
    }
    // A shared identifier: written as a new row of its own.
    Obj->SetID(0);
    TDMObject::Save(Obj, false);
}

void TdmSequences::InternalDelete(TPDObject *Obj)
{
    if (Obj->GetID() > 0)
        TSQLObject3::InternalDelete(Obj);
    else
        dropSharedRow(Obj);
}

/*
 * Declares five mappers, each bound to one table and its key column. Four name them by overriding
 * GetTableName and GetKeyField, while TdmObjectPriobretenia hands both names to its base
 * constructor. The column mappings are made in the constructors, which need the session.
 */
#pragma once
// Mappers of the small reference books.
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_small_books.h"

class TdmCurrier : public TSQLObject3
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets Qt create the mapper through its meta-object, with the session as the
    // argument.
    Q_INVOKABLE explicit TdmCurrier(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("currier"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("currier_id"); }
};

// Its four columns are declared once, so the table is built from them.
class TdmTypeDostavka : public TSQLObject3, public IDMTypeDostavka
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTypeDostavka(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("st_type_dostavka"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("st_type_dostavka_id"); }
    // Runs the query only; reading the rows is left to the caller.
    void SelectByKod(const QString &Kod) override;
};

class TdmObjectPriobretenia : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmObjectPriobretenia(TDMSession *Session);
};

class TdmOwnerAuto : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmOwnerAuto(TDMSession *Session);
    // The currier table has a column of this same name, but it is mapped as text, not as a link
    // here.
    void GetTableName(QString &Name) const override { Name = QStringLiteral("owner_auto"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("owner_auto_id"); }
};

class TdmCourseTypeTask : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmCourseTypeTask(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("course_type_task"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("course_type_task_id"); }
};

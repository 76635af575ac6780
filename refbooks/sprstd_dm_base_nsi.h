#pragma once
// The mapper base of the reference books: the columns every book shares, the
// code queries and the filter that leaves out records in the deleted state.
#include "fw_sql_object3.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_form_base_nsi.h"

class TdmBaseNsi : public TSQLObject3, public IDMBaseNsi
{
    Q_OBJECT
public:
    // A book's mapper gives its table and key here, then maps its own columns.
    TdmBaseNsi(TDMSession *Session, const QString &Table, const QString &KeyField);
    void GetTableName(QString &Name) const override { Name = m_table; }
    void GetKeyField(QString &Name) const override { Name = m_keyField; }

    bool KodExists(const QString &Kod, TObjectID ExceptID) override;
    void SelectByKod(const QString &Kod) override;

    // Appended to a book's own WHERE clause: rows in the deleted state of the
    // reference books stay out of its lists.
    static QString NotDeletedFilter();

private:
    QString m_table, m_keyField;
};

class TdmBaseBaseNsi : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmBaseBaseNsi(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("BASE_NSI"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("BASE_NSI_ID"); }
};

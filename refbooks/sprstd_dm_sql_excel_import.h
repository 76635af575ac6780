/*
 * Declares how import templates and their lines are stored, each class supplying its own table and
 * key names to TSQLObject3. The template mapper also offers a search by name through
 * IDMExcelImport, while the line mapper adds no selection to those it inherits.
 */
#pragma once
// Mappers of the import templates and their lines.
#include "fw_sql_object3.h"
#include "sprstd_pd_excel_import.h"

// The QObject-derived base stays first and the interface second, because moc requires that order.
class TdmExcelImport : public TSQLObject3, public IDMExcelImport
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmExcelImport(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("excel_import"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("excel_import_id"); }
    void SelectByName(const QString &Name) override;
};

class TdmExcelImportLine : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmExcelImportLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("excel_import_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("excel_import_line_id"); }
};

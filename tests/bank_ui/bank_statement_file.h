#pragma once
// The bank's statement file as the statement dialog loads it: the import
// template that reads its DBF fields into statement lines, and the file.
#include "dbf_bytes.h"
#include "dbf_writer.h"
#include "fw_sd_session.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_excel_import.h"
#include <gtest/gtest.h>

namespace bankuifx {

// The one template of the statement lines.
inline void bankStatementTemplate(TSDSession *Session)
{
    TpdExcelImport t(Session);
    t.SetName(QStringLiteral("Выписка банка (DBF)"));
    t.SetPdName(QStringLiteral("TpdBankMoneyLine"));
    t.SetIsDbf(1);
    t.Save();
    for (auto [field, prop] : {std::pair{"NUM", "Num"}, {"DAT", "TmpDAT"}, {"CURR", "TmpCURR_KOD"}, {"ORG", "TmpORG_NAME"},
                               {"KODBANK", "BankKodOrg"}, {"ACC", "BankAccOrgName"}, {"KOR", "TmpKOR_ACCOUN"},
                               {"DT", "PsumObDt"}, {"KT", "PsumObKt"}, {"REM", "Rem"}}) {
        TpdExcelImportLine l(Session);
        l.SetExcelImportId(t.GetID());
        l.SetNameColumn(QString::fromLatin1(field));
        l.SetPropName(QString::fromLatin1(prop));
        l.Save();
    }
}

// A bank of that code, as the bank's files name it.
inline TObjectID bankOfKod(TSDSession *Session, const QString &Kod)
{
    TpdBanks b(Session);
    b.SetKod(Kod);
    b.SetName(QStringLiteral("Банк ") + Kod);
    b.Save();
    return b.GetID();
}

// The bank's file File of rows NUM, DAT, CURR, ORG, KODBANK, ACC, KOR, DT, KT, REM.
inline void writeBankStatementFile(const QString &File, const QList<QVariantList> &Rows)
{
    const QList<TDbfField> fields = {{QStringLiteral("NUM"), 'C', 10},     {QStringLiteral("DAT"), 'D', 8},
                                     {QStringLiteral("CURR"), 'C', 3},     {QStringLiteral("ORG"), 'C', 60},
                                     {QStringLiteral("KODBANK"), 'C', 12}, {QStringLiteral("ACC"), 'C', 34},
                                     {QStringLiteral("KOR"), 'C', 10},     {QStringLiteral("DT"), 'N', 15, 2},
                                     {QStringLiteral("KT"), 'N', 15, 2},   {QStringLiteral("REM"), 'C', 120}};
    WriteDbfFile(File, fields, Rows);
    EXPECT_EQ(testfx::readDbfBytes(File).Records.size(), Rows.size());
}

} // namespace bankuifx

/*
 * Builds an invoice in memory with amounts worked out from a line count, so that tests can expect
 * the same figures on every run. The tables are made first: the service lines are computed one by
 * one while their totals add up, and those totals then go into the single invoice row. Attaching
 * comes second and only lends the tables to a report, so whoever holds them keeps them while the
 * report is in use.
 */
#pragma once
// The data of the sample invoice template (invoice.fr3), shared by the tests
// and the benchmark: one invoice row and its service lines.
#include "frx_report.h"
#include "mem_table.h"
#include <memory>

namespace invoice {

struct Tables
{
    // Shared ownership lets a fixture copy these pointers and keep the tables after this struct is
    // gone.
    std::shared_ptr<MemTable> invoice, lines;
};

// With a count of 0 the lines table stays empty and the invoice row still appears, with zero
// totals.
inline Tables tables(int lineCount = 4)
{
    static const char *names[] = {"Аренда нежилого помещения № 12 (офис, 2-й этаж) за март 2025 г. по договору аренды",
                                  "Возмещение расходов на электроэнергию", "Возмещение расходов на тепловую энергию",
                                  "Уборка мест общего пользования"};
    Tables t;
    t.lines = std::make_shared<MemTable>(QList<DataField>{{"NAME", FieldType::String},
                                                          {"UNIT", FieldType::String},
                                                          {"QTY", FieldType::Float},
                                                          {"PRICE", FieldType::Float},
                                                          {"SUM", FieldType::Float},
                                                          {"NDS", FieldType::Float},
                                                          {"TOTAL", FieldType::Float}});
    double total = 0, nds = 0;
    for (int i = 0; i < lineCount; ++i) {
        // The first line is fixed at 45.5 × 28.4; later ones grow with i, so the second is 2 ×
        // 24.70 = 49.40.
        const double qty = i == 0 ? 45.5 : 1 + i;
        const double price = i == 0 ? 28.4 : 12.35 * (i + 1);
        const double sum = qRound(qty * price * 100) / 100.0;
        // 20% in kopecks is sum × 20: 1292.20 gives 25844, that is 258.44.
        const double vat = qRound(sum * 20) / 100.0;
        // Values go by position and must follow the field order above; names repeat from the fifth
        // line on.
        t.lines->appendRow({QString::fromUtf8(names[i % 4]), i == 0 ? "м²" : "усл.", qty, price, sum, vat, sum + vat});
        // Adds the rounded amounts, so the total agrees with the rows shown.
        total += sum + vat;
        nds += vat;
    }
    t.invoice = std::make_shared<MemTable>(QList<DataField>{{"NUM", FieldType::String},
                                                            {"DAT", FieldType::Date},
                                                            {"SELLER", FieldType::String},
                                                            {"SELLER_UNN", FieldType::String},
                                                            {"SELLER_ADDRESS", FieldType::String},
                                                            {"ACCOUNT", FieldType::String},
                                                            {"BANK", FieldType::String},
                                                            {"BUYER", FieldType::String},
                                                            {"BUYER_UNN", FieldType::String},
                                                            {"CONTRACT", FieldType::String},
                                                            {"TOTAL", FieldType::Float},
                                                            {"NDS", FieldType::Float},
                                                            {"TOTAL_WORDS", FieldType::String}});
    // The amount in words is constant text that matches the default four lines: 1550.64 + 59.28 +
    // 133.38 + 237.12 = 1980.42.
    t.invoice->appendRow({"15", QDate(2025, 3, 3), "ОАО «Торговый центр „Восток“»", "190123456",
                          "г. Минск, ул. Ленина, 15, пом. 3", "BY20AKBB30120000012340000000",
                          "ОАО «АСБ Беларусбанк», код AKBBBY2X", "ООО «Ромашка»", "191234567",
                          "договор аренды № 7/24 от 15.01.2024", total, nds,
                          "одна тысяча девятьсот восемьдесят рублей 42 копейки"});
    return t;
}

// Adds the tables to the report under the names the template uses.
inline void attach(TfrxReport &report, const Tables &t)
{
    // Passes bare pointers, so the report gets no share in owning the tables.
    report.addDataSource(std::make_shared<TfrxMemTableDataSource>(QStringLiteral("Invoice"), t.invoice.get()));
    report.addDataSource(std::make_shared<TfrxMemTableDataSource>(QStringLiteral("Lines"), t.lines.get()));
}

} // namespace invoice

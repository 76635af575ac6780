#pragma once
// The day's card transactions taken into a card-check document from a
// statement file: the acquiring bank's fixed-position ".bps" text, or the
// settlement system's "^"-separated "*.210" file. The lines are added to the
// document in memory; the dialog's save stores them.
#include <QString>
#include <QStringList>

class TpdFinMoneyDoc2CrCheck;

struct TCrCheckLoad
{
    QString Caption;      // the message window's caption
    QStringList Messages; // one per loaded line, then the totals
};

// Refuses a file of another day than the document with "Дата док-та не
// совпадает с датой выписки <d.m.y>"; lines in another currency are skipped.
// Ends with the commission recalculated at the document's rate.
TCrCheckLoad LoadCrCheckBps(TpdFinMoneyDoc2CrCheck *Doc, const QString &Text, const QString &FileName);
// Takes the operations of the document's day; the file's transfer date
// becomes the document's posting date. Refuses an unknown currency and one
// other than the document's.
TCrCheckLoad LoadCrCheckErip(TpdFinMoneyDoc2CrCheck *Doc, const QString &Text);

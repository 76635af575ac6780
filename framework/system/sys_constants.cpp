#include "sys_constants.h"
#include "fw_dm_object.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"

namespace {
IDMConstants *constantsDM(IDMObject *dm)
{
    auto *q = dynamic_cast<IDMConstants *>(dm);
    if (!q)
        throw EVeltraError(QStringLiteral("TpdConstants: the mapper has no IDMConstants"));
    return q;
}

bool isEmptyValue(const QString &v) { return v.isEmpty() || v == QLatin1String("00.00.0000"); }
} // namespace

TpdConstants *TpdConstants::CreateByKod(TFWObject *AOwner, const QString &Kod)
{
    auto *c = new TpdConstants(AOwner);
    try {
        constantsDM(c->DMObject())->SelectCommonByKod(Kod);
        c->DMObject()->Fetch(c);
        c->SetKod(Kod);
        c->SetIndication(0);
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

TpdConstantsList *TpdConstantsList::CreateForUser(TFWObject *AOwner, TObjectID UserID)
{
    auto *l = TPDListCreate<TpdConstantsList>::Opened<IDMConstants>(AOwner, "IDMConstants",
        [&](IDMConstants *q) { q->SelectForUser(UserID); });
    l->m_userID = UserID;
    return l;
}

TpdConstantsList *TpdConstantsList::CreateCommon(TFWObject *AOwner)
{
    return TPDListCreate<TpdConstantsList>::Opened<IDMConstants>(AOwner, "IDMConstants",
                                                                [](IDMConstants *q) { q->SelectCommon(); });
}

bool TpdConstantsList::locate(const QString &Kod, int Indication)
{
    // Codes are compared without regard to letter case.
    for (int i = 0; i < Count(); ++i) {
        TpdConstants *c = Items(i);
        if (c->Indication() == Indication && c->Kod().compare(Kod, Qt::CaseInsensitive) == 0) {
            SetCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString TpdConstantsList::GetValue(const QString &Kod, int Indication)
{
    if (!locate(Kod, Indication))
        return QString();
    TpdConstants *c = Current();
    return c->IsEncoded() == 1 ? UnscrambleText(c->Value()) : c->Value();
}

bool TpdConstantsList::SetValue(const QString &Kod, const QString &Value, int Indication, int IsEncoded)
{
    const QString stored = IsEncoded == 1 ? ScrambleText(Value) : Value;
    TpdConstants *row = nullptr;
    bool added = false;
    QString oldValue;
    int oldEncoded = 0;
    auto refuse = [&] {
        reportLocked(Kod);
        return false;
    };
    if (locate(Kod, Indication)) {
        row = Current();
        // Locked before it changes: a change stamps the row, and the lock
        // compares that stamp with the stored one to see another user's change.
        if (row->HasID() && row->Lock() != lrLocked)
            return refuse();
        if (isEmptyValue(stored)) {
            DeleteCurrent();
            Save();
            return true;
        }
        oldValue = row->Value();
        oldEncoded = row->IsEncoded();
        row->SetValue(stored);
        row->SetIsEncoded(IsEncoded);
    } else {
        if (isEmptyValue(stored))
            return true;
        row = New();
        added = true;
        row->SetIndication(Indication);
        if (Indication == 1)
            row->SetUserID(m_userID);
        row->SetValue(stored);
        row->SetKod(Kod);
        row->SetIsEncoded(IsEncoded);
    }
    // The list is the cache of the constant accessors: it keeps the new value
    // only when the row was saved.
    auto undo = [&] {
        if (added) {
            delete row;
        } else {
            row->SetValue(oldValue);
            row->SetIsEncoded(oldEncoded);
            row->SetModified(false);
        }
    };
    if (row->Lock() != lrLocked) {
        undo();
        return refuse();
    }
    try {
        row->Save();
    } catch (...) {
        undo();
        throw;
    }
    return true;
}

void TpdConstantsList::reportLocked(const QString &Kod)
{
    ShowTrayBalloon(QStringLiteral("Сохранение констант"),
                    QStringLiteral("Невозможно сохранить константу ") + Kod +
                        QStringLiteral("\nКонстанта заблокирована другим пользователем"),
                    BalloonKind::Error);
}

bool TpdConstantsList::SetValues(const QStringList &Kods, const QStringList &Values, int Indication, int IsEncoded)
{
    for (int i = 0; i < Kods.size(); ++i) {
        if (!locate(Kods.at(i), Indication) || !Current()->HasID())
            continue;
        const QString stored = IsEncoded == 1 ? ScrambleText(Values.value(i)) : Values.value(i);
        if (Current()->Value() == stored && Current()->IsEncoded() == IsEncoded)
            continue;
        if (Current()->Lock() != lrLocked) {
            reportLocked(Kods.at(i));
            return false;
        }
    }
    for (int i = 0; i < Kods.size(); ++i)
        if (!SetValue(Kods.at(i), Values.value(i), Indication, IsEncoded))
            return false;
    return true;
}

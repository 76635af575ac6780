/*
 * Posts messages and creates one row for each user they reach. SendGroupMessage settles the
 * addressee, saves the message and passes its identifier to AddMessageRecipients, which saves the
 * rows.
 */
#include "sprstd_pd_veltra_message.h"
#include "sys_rights.h"
#include <QSet>
#include <memory>

void TpdVeltraMessageRecipient::Save()
{
    // An unmodified row keeps its owner. A modified one without a read date, or saved with nobody
    // logged in, gets an empty owner.
    if (GetModified()) {
        TpdUserGroup *reader = LoginContext().User;
        SetOwner(Dat() != 0 && reader ? reader->Name() : QString());
    }
    TPDObject::Save();
}

int AddMessageRecipients(TFWObject *Owner, TObjectID MessageID, TpdUserGroup *Addressee)
{
    QList<TpdUserGroup *> reached;
    if (Addressee->IsGroup()) {
        TpdUserGroupList *members = Addressee->AllMembers();
        for (int i = 0; i < members->Count(); ++i)
            reached << members->Items(i);
    } else {
        reached << Addressee;
    }
    QSet<TObjectID> done;
    for (TpdUserGroup *u : std::as_const(reached)) {
        // AllMembers may list groups as well as users, and a user may appear twice; the identifier
        // set keeps one row per user.
        if (u->IsGroup() || u->IsDeleted() || done.contains(u->GetID()))
            continue;
        done.insert(u->GetID());
        TpdVeltraMessageRecipient r(Owner);
        r.SetVeltraMessageId(MessageID);
        r.SetUserRecipientId(u->GetID());
        r.Save();
    }
    return int(done.size());
}

TObjectID SendGroupMessage(TFWObject *Owner, const QString &Info, const QString &Content, int Gtype,
                           TObjectID UserGetId, TDateTime DatReceive, int Sign)
{
    std::unique_ptr<TpdUserGroup> addressee(new TpdUserGroup(Owner));
    addressee->Load(UserGetId);
    if (!addressee->HasID())
        addressee->Load(-1);
    std::unique_ptr<TpdVeltraMessage> m(new TpdVeltraMessage(Owner));
    m->SetDatReceive(DatReceive);
    m->SetDat(dt::now());
    m->SetInfo(Info);
    m->SetContent(Content);
    m->SetUserGetId(addressee->GetID());
    m->SetGtype(Gtype);
    m->SetSign(Sign);
    // Saved before the recipients, whose rows need its identifier.
    m->Save();
    if (addressee->HasID())
        AddMessageRecipients(Owner, m->GetID(), addressee.get());
    return m->GetID();
}

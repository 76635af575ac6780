#include "sprstd_pd_veltra_message.h"
#include "sys_rights.h"
#include <memory>

void TpdVeltraMessageRecipient::Save()
{
    if (GetModified()) {
        TpdUserGroup *reader = LoginContext().User;
        SetOwner(Dat() != 0 && reader ? reader->Name() : QString());
    }
    TPDObject::Save();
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
    m->Save();
    auto reach = [&](TpdUserGroup *u) {
        if (u->IsGroup() || u->IsDeleted())
            return;
        TpdVeltraMessageRecipient r(Owner);
        r.SetVeltraMessageId(m->GetID());
        r.SetUserRecipientId(u->GetID());
        r.Save();
    };
    if (addressee->IsGroup()) {
        TpdUserGroupList *members = addressee->AllMembers();
        for (int i = 0; i < members->Count(); ++i)
            reach(members->Items(i));
    }
    if (addressee->HasID())
        reach(addressee.get());
    return m->GetID();
}

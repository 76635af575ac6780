/*
 * Registers the shell's jobs with the scheduler's factory by name, and sets the hook through which
 * other code can start a message search at once. Both the ShowMessageProc job and the hook end in
 * the main window's FindUserMessages. FirstRun works on the main session and settles its own
 * transaction before it returns.
 */
#include "shell_timer_procs.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "main_form.h"
#include "refbooks_constants.h"
#include "shell_send_org.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_tree.h"
#include <memory>

bool FirstRun(TFlowTimerArgs &Args)
{
    if (!GetUserConstValue(QStringLiteral("FIRST_RUN")).isEmpty())
        return false;
    // The mark is committed before the card opens, so the rollback after a cancelled card cannot
    // take it back and the card is not offered again. Any non-empty value counts as the mark, even
    // the text "False".
    StoreUserConstValue(QStringLiteral("FIRST_RUN"), QStringLiteral("False"));
    TDMSession *session = MainSession();
    session->Commit();
    const TObjectID orgID = GetConstID(QStringLiteral("ORG"));
    if (orgID == 0)
        return true;
    std::unique_ptr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, orgID));
    TParamsEdit params;
    params.Object = org.get();
    params.EditMode = emEdit;
    params.Session = session;
    // What the user confirms in the card is kept.
    if (ShowEditDialog(FindBaseDialogForm(QStringLiteral("TFormOrgDlg"), false), &params) == mrOk) {
        org->Save();
        session->Commit();
    } else {
        // What the cancelled card wrote must not ride on the next commit.
        session->Rollback();
    }
    return true;
}

bool FindUserMessagesProc(TFlowTimerArgs &)
{
    TMainForm *main = MainForm();
    return main ? main->FindUserMessages() : true;
}

void registerShellTimerProcs()
{
    // A repeated call registers nothing twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.5$");
    f->RegisterProc(QStringLiteral("FirstRun"), FirstRun, QStringLiteral("Первый запуск программы"),
                    &TpdOrg::staticMetaObject, revision);
    f->RegisterProc(QStringLiteral("ShowMessageProc"), FindUserMessagesProc, QStringLiteral("Поиск сообщений"),
                    &TpdVeltraMessage::staticMetaObject, revision);
    f->RegisterProc(QStringLiteral("SendOrg"), SendOrg, QStringLiteral("Регистрация контрагента"),
                    &TpdOrg::staticMetaObject, revision);
    // The main window is looked up at each call and not captured, so the hook may be set before
    // the window exists and does nothing while there is none.
    AnnounceUserMessages() = [] {
        if (TMainForm *main = MainForm())
            main->FindUserMessages();
    };
}

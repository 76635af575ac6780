#pragma once
// Messages between users: the message journal (6126) where messages are
// written and sent, its record dialog, and the history of what reached whom
// (6127).
#include "form_base_cx_operations_dlg.h"
#include "form_base_db.h"
#include "form_base_dbgrid.h"
#include "sprstd_pd_veltra_message.h"
#include <memory>

class TqdlDBButtonEdit;
class TqdlDBCheckEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFormVeltraMessage : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraMessage)
public:
    TFormVeltraMessage(QWidget *AOwner, const QString &Section);
    ~TFormVeltraMessage() override;
    static const QMetaObject *GetPDClass() { return &TpdVeltraMessage::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdVeltraMessageList::staticMetaObject; }
    static int GetTreeNum() { return 6126; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Отправить сообщение": a recipient row for every active user the
    // addressee reaches (the users of a group and of its groups), then
    // "Сообщение отправлено.". Sending again adds rows again.
    void SendExecute();
    void InsertExecute();
    void EditExecute();
    void aFormExecute();
    // The addressee of the current message, chosen from the users and groups (6060).
    void ChooseAddressee();

    QAction *aSend;

private:
    TOperationsDlg &ops();
    std::unique_ptr<TOperationsDlg> m_ops;
};

class TFormMessageRecipient : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormMessageRecipient)
public:
    TFormMessageRecipient(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdVeltraMessageRecipient::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdVeltraMessageRecipientList::staticMetaObject; }
    static int GetTreeNum() { return 6127; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The buttons of "Получатель" (6060) and "Содержание" (the journal, 6126).
    void ChooseInColumn(const QString &Field);
};

class TFormVeltraMessageDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraMessageDlg)
public:
    TFormVeltraMessageDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TqdlDBDateEdit *edDat;
    TqdlDBEdit *edInfo, *edFilePath;
    TqdlDBCheckEdit *chSign;
    TqdlDBButtonEdit *edUserGet;
    TqdlDBMemo *edContent;
};

void registerMessageWindows();

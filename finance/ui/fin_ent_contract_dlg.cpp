/*
 * Edits a contract's registration card and prints it. InitDialog prefills a new contract and saves
 * it at once, then applyReason opens or locks the basis fields according to the chosen reason, and
 * does so again after a new choice. CheckBeforeSave asks about a taken number and stops at the
 * first rule that fails, leaving the base's check for last. PrintExecute goes through the same
 * check and Save before printing, unless the card is just being viewed.
 */
#include "fin_ent_contract_dlg.h"
#include "flow_default_procs.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_dlg_fields.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <cmath>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinEntContractDlg::TFormFinEntContractDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Карточка договора"));
    auto *f = new QFormLayout(ClientArea);
    // Builds a field whose button chooses from reference book Book; IDField names the id behind
    // the choice, while Field is what the editor shows.
    const auto chooser = [&](const char *Name, const char *Caption, const char *Field, const char *IDField, int Book) {
        auto *e = AddBoundField<TqdlcxDBButtonEdit>(this, f, Name, S(Caption), S(Field));
        e->SelectFieldID = S(IDField);
        e->SelectTreeNum = Book;
        return static_cast<TqdlDBButtonEdit *>(e);
    };
    edNum = AddBoundField<TqdlDBEdit>(this, f, "edNum", S("Номер"), S("Num"));
    edDatReg = AddBoundField<TqdlDBDateEdit>(this, f, "edDatReg", S("Дата регистрации"), S("DatReg"));
    edDatBeg = AddBoundField<TqdlDBDateEdit>(this, f, "edDatBeg", S("Начало"), S("DatBeg"));
    edDatEnd = AddBoundField<TqdlDBDateEdit>(this, f, "edDatEnd", S("Окончание"), S("DatEnd"));
    edOrg = chooser("edOrg", "Контрагент", "Org.Name", "OrgId", 6001);
    edPdr = chooser("edPdr", "Подразделение", "Pdr.Name", "PdrId", 6002);
    edName = AddBoundField<TqdlDBEdit>(this, f, "edName", S("Наименование"), S("Name"));
    edAddress = AddBoundField<TqdlDBEdit>(this, f, "edAddress", S("Адрес"), S("Address"));
    edDirector = AddBoundField<TqdlDBEdit>(this, f, "edDirector", S("Руководитель"), S("Director"));
    edReasonContract = AddBoundField<TqdlDBPickEdit>(this, f, "edReasonContract", S("Действует на основании"),
                                                     S("ReasonContract.Name"));
    edReasonContract->addItems(TpdFinEntContract::ReasonNames());
    // Lets eventFilter see the Enter key before the pick edit does.
    edReasonContract->installEventFilter(this);
    edDocOsnNum = AddBoundField<TqdlDBEdit>(this, f, "edDocOsnNum", S("Документ №"), S("DocOsnNum"));
    edDocOsnDat = AddBoundField<TqdlDBDateEdit>(this, f, "edDocOsnDat", S("от"), S("DocOsnDat"));
    edDocOsnDatBeg = AddBoundField<TqdlDBDateEdit>(this, f, "edDocOsnDatBeg", S("Действует с"), S("DocOsnDatBeg"));
    edDocOsnDatEnd = AddBoundField<TqdlDBDateEdit>(this, f, "edDocOsnDatEnd", S("по"), S("DocOsnDatEnd"));
    edInfoContact = AddBoundField<TqdlDBMemo>(this, f, "edInfoContact", S("Данные для контакта"), S("InfoContact"));
    edAttachment = AddBoundField<TqdlDBEdit>(this, f, "edAttachment", S("Файл"), S("Attachment"));
    edRem = AddBoundField<TqdlDBMemo>(this, f, "edRem", S("Примечание"), S("Rem"));
    // After the choice is written: the pick edit posts it on the same signal, connected first.
    connect(edReasonContract, &QComboBox::activated, this, [this] { applyReason(); });
    btPrint = new QPushButton(S("Печать"), ButtonPanel);
    btPrint->setObjectName(S("btPrint"));
    // Keeps Enter in a field from pressing this button, as it could with an auto-default button in
    // a dialog.
    btPrint->setAutoDefault(false);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, btPrint);
    connect(btPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { PrintExecute(); }); });
    resize(520, 640);
}

void TFormFinEntContractDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdFinEntContract *c = contract();
    if (!c)
        return;
    if (GetEditMode() == emInsert) {
        c->SetDatBeg(GetDateWork());
        c->SetDatReg(GetDateWork());
        c->SetNum(c->GetNextNum());
        bool number = false;
        const qint64 org = GetParamValue().toLongLong(&number);
        // The parameter is taken as the client's id if it is a whole number other than 0;
        // otherwise OrgId is left alone.
        if (number && org != 0)
            c->SetOrgId(org);
        c->TakePdrFromLatest();
        // Saved at once in the operation's transaction, so that the number is held.
        c->Save();
        Binder->Refresh();
    }
    // Stands outside the insert branch because an opened contract needs its basis fields locked or
    // opened too.
    applyReason();
}

void TFormFinEntContractDlg::applyReason()
{
    TpdFinEntContract *c = contract();
    // Index 0 needs no basis document. For it, in view mode or without a contract, the four fields
    // are read-only and take no focus.
    const bool other = c && c->ReasonContractIndex() != 0 && GetEditMode() != emView;
    for (QWidget *w : {static_cast<QWidget *>(edDocOsnNum), static_cast<QWidget *>(edDocOsnDat),
                       static_cast<QWidget *>(edDocOsnDatBeg), static_cast<QWidget *>(edDocOsnDatEnd)}) {
        if (auto *d = dynamic_cast<TqdlDataControl *>(w))
            d->SetReadOnly(!other);
        w->setFocusPolicy(other ? Qt::StrongFocus : Qt::NoFocus);
    }
}

bool TFormFinEntContractDlg::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == edReasonContract && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Plain Enter jumps past locked fields: to the contact data for the first reason,
        // otherwise to the basis document's number. With Shift or Ctrl the key goes on to the
        // base.
        if (enter && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            if (edReasonContract->currentText() == TpdFinEntContract::ReasonNames().value(0))
                edInfoContact->setFocus();
            else
                edDocOsnNum->setFocus();
            return true;
        }
    }
    return TFormBaseDB::eventFilter(Object, Event);
}

bool TFormFinEntContractDlg::CheckBeforeSave()
{
    TpdFinEntContract *c = contract();
    if (!c)
        return TFormBaseDB::CheckBeforeSave();
    // A number of 0 is not tested for being taken. On Yes the next number replaces the taken one
    // and the checks go on; on No the check fails.
    if (c->Num() != 0 && c->NumExists(c->Num())) {
        if (!AskYesNo(S("Номер документа не уникален. Подобрать следующий?")))
            return false;
        c->SetNum(c->GetNextNum());
        Binder->Refresh();
    }
    const auto refuse = [](const char *Text) {
        Ui().message(S(Text), UiMessageKind::Error);
        return false;
    };
    // Days are compared: a registration later on the start day is not after it.
    if (c->DatReg() != 0 && std::floor(c->DatReg()) > std::floor(c->DatBeg()))
        return refuse("Дата регистрации должна быть меньше начальной даты!");
    if (c->DatReg() == 0)
        return refuse("Не указана дата регистрации!");
    if (c->ReasonContractIndex() != 0) {
        if (c->DocOsnNum().trimmed().isEmpty())
            return refuse("Не указан Документ №!");
        if (c->DocOsnDat() == 0)
            return refuse("Не указана дата основания!");
        // The end of the basis may stay empty: DocOsnDatEnd is not among these checks.
        if (c->DocOsnDatBeg() == 0)
            return refuse("Не указана дата начала действия основания!");
    }
    if (c->InfoContact().trimmed().isEmpty())
        return refuse("Не указаны данные для контакта!");
    return TFormBaseDB::CheckBeforeSave();
}

bool TFormFinEntContractDlg::Save()
{
    if (TpdFinEntContract *c = contract())
        c->SaveKeepModified();
    return TFormBaseDB::Save();
}

void TFormFinEntContractDlg::PrintExecute()
{
    TpdFinEntContract *c = contract();
    if (!c)
        return;
    if (GetEditMode() != emView) {
        // Remembered because saving may change the flag; it is put back below so that printing
        // does not alter whether the card counts as changed.
        const bool modified = c->GetModified();
        bool saved = false;
        try {
            // A step runs if the one before it succeeded: nothing is checked without the lock or
            // saved without passing the check.
            saved = HoldLock() && CheckBeforeSave() && Save();
        } catch (const EAbort &) {
            // An abort leaves the method at once, with no message, no question and no printing.
            throw;
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
        // A failed lock, check or save ends up here alike, and Yes prints all the same.
        if (!saved && !AskYesNo(S("Документ не может быть сохранен. Печатать?")))
            return;
        c->SetModified(modified);
        Binder->Refresh();
    }
    PrintFlowDoc(c, false, false, QVariant(), 0, 0);
}

void registerFinEntContractDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinEntContractDlg>(), S("Таможенный договор"));
}

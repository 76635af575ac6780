/*
 * Builds two small windows in code: a page dialog that ends a database transaction and a text
 * window with a save button. In the dialog one flag, changed through SetModified, decides what the
 * buttons do: Apply and OK call the descendant's SaveData and commit if CommitOnSave is set, while
 * Cancel, or OK with nothing changed, rolls back. Nothing here calls LoadData or watches the
 * controls, so filling them and reporting edits through SetModified is left to the descendant or
 * its caller.
 */
#include "form_base_details.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "ui_service.h"
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

// ---- TdlgBaseDetails

TdlgBaseDetails::TdlgBaseDetails(QWidget *Parent) : QDialog(Parent)
{
    auto *lay = new QVBoxLayout(this);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    tabMain = new QWidget(pgcMain);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    pgcMain->addTab(tabMain, QStringLiteral("Главное"));
    auto *main = new QVBoxLayout(tabMain);
    auto *top = new QHBoxLayout;
    imgMain = new QLabel(tabMain);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    lblMain = new QLabel(QStringLiteral("Главное"), tabMain);
    lblMain->setObjectName(QStringLiteral("lblMain"));
    QFont big = lblMain->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblMain->setFont(big);
    lblMain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(imgMain);
    top->addWidget(lblMain, 1);
    main->addLayout(top);
    main->addStretch(1);
    lay->addWidget(pgcMain, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(QStringLiteral("&Применить"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    for (QPushButton *b : {btnOK, btnCancel, btnApply})
        bottom->addWidget(b);
    lay->addLayout(bottom);
    connect(btnOK, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { applyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancelClick(); });
}

// Resolved at each call, so Session may be set at any time after the dialog is made.
TDMSession *TdlgBaseDetails::session() const { return Session ? Session : MainSession(); }

void TdlgBaseDetails::SetModified(bool Value)
{
    if (Value == m_modified)
        return;
    m_modified = Value;
    btnApply->setEnabled(Value);
    btnOK->setText(Value ? QStringLiteral("&OK") : QStringLiteral("Закрыть"));
}

void TdlgBaseDetails::applyClick()
{
    // SaveData is not called when nothing has changed. When it returns false the flag stays set,
    // and Apply can be pressed again.
    if (!m_modified || !SaveData())
        return;
    SetModified(false);
    if (CommitOnSave)
        session()->Commit();
}

void TdlgBaseDetails::okClick()
{
    // Enter in a field goes to the next one.
    if (!btnOK->hasFocus()) {
        // The press can come from keyPressEvent while the focus is in a field. Saving starts only
        // with the focus on the button itself, so a quick Enter in a field does not close the
        // dialog.
        focusNextChild();
        return;
    }
    if (m_modified) {
        // Leaves before done(), so the dialog stays open with the user's input and the flag still
        // set.
        if (!SaveData())
            return;
        SetModified(false);
        if (CommitOnSave)
            session()->Commit();
    } else {
        // With nothing to save, the transaction that reading may have opened is ended without
        // writing.
        session()->Rollback();
    }
    done(QDialog::Accepted);
}

void TdlgBaseDetails::cancelClick()
{
    // Ends the transaction before the dialog closes. It also takes back what an earlier Apply
    // wrote through this session, if CommitOnSave was off and nobody has committed since.
    session()->Rollback();
    done(QDialog::Rejected);
}

void TdlgBaseDetails::keyPressEvent(QKeyEvent *Event)
{
    // Handled here because QDialog answers Escape with reject(), which would close the dialog
    // without the rollback.
    if (Event->key() == Qt::Key_Escape) {
        cancelClick();
        return;
    }
    // Enter on the numeric keypad carries KeypadModifier and so fails this test; it goes on to
    // QDialog, which clicks the default button.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier) {
        okClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- TFormBaseMessage

TFormBaseMessage::TFormBaseMessage(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Сообщение"));
    auto *lay = new QVBoxLayout(this);
    PanelHead = new QWidget(this);
    PanelHead->setObjectName(QStringLiteral("PanelHead"));
    auto *head = new QVBoxLayout(PanelHead);
    head->setContentsMargins(0, 0, 0, 0);
    mText = new QPlainTextEdit(PanelHead);
    mText->setObjectName(QStringLiteral("mText"));
    // Lines are shown unbroken, as the text has them; long ones are reached with the scroll bar.
    mText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    head->addWidget(mText);
    lay->addWidget(PanelHead, 1);
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QHBoxLayout(PanelBottom);
    qdlButton1 = new QPushButton(QStringLiteral("Сохранить"), PanelBottom);
    qdlButton1->setObjectName(QStringLiteral("qdlButton1"));
    qdlButton1->setToolTip(QStringLiteral("Сохранить в файл"));
    btnOk = new QPushButton(QStringLiteral("OK"), PanelBottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    bottom->addWidget(qdlButton1);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    lay->addWidget(PanelBottom);
    // 1 is the modal result for OK.
    connect(btnOk, &QPushButton::clicked, this, [this] { CloseWith(1); });
    connect(qdlButton1, &QPushButton::clicked, this, [this] { SaveToFile(); });
}

void TFormBaseMessage::SaveToFile()
{
    const QString name = Ui().chooseOpenFile(QStringLiteral("Сохранить в файл"), QString(), QString());
    if (name.isEmpty())
        return;
    QFile f(name);
    // Truncate empties an existing file at once, so its old contents are gone before the new text
    // is written. A file that cannot be opened raises an error, unlike a cancelled choice, which
    // returns quietly.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw EVeltraError(QStringLiteral("Не удалось записать файл ") + name);
    QTextStream out(&f);
    // A line end is added after the text, so even an empty text gives a file with one line end.
    // The stream is declared after the file and so is destroyed first, which flushes it while the
    // file is still open.
    out << mText->toPlainText() << '\n';
}
